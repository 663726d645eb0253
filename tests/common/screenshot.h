#pragma once
// Pictures of what the GUI tests show, kept for a person to look at when KORVAN_SCREENSHOT_DIR
// names a directory (Qt: include only from tests under qt/ or dialogs/).
#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdlib>

namespace korvan::test {

// Saves `picture` as `name`.png in the screenshot directory, if one is named.
inline void KeepScreenshot(const QPixmap& picture, const char* name) {
  const char* dir = std::getenv("KORVAN_SCREENSHOT_DIR");
  if (dir == nullptr || *dir == '\0') return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  EXPECT_TRUE(picture.save(QString::fromLocal8Bit(dir) + "/" + QString::fromLatin1(name) + ".png")) << name;
}

inline void KeepScreenshot(QWidget& widget, const char* name) { KeepScreenshot(widget.grab(), name); }

}  // namespace korvan::test
