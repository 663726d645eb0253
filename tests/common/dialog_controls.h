#pragma once
// Looks up a dialog's control by object name for the GUI tests (Qt: include only from tests
// under qt/ or dialogs/). A missing control fails the test and yields nullptr.
#include <gtest/gtest.h>

#include <QObject>
#include <QString>

#include "support/qt/control_name.h"

namespace korvan::test {

template <typename T>
T* Control(const QObject& dialog, const QString& name) {
  T* control = dialog.findChild<T*>(name);
  EXPECT_NE(control, nullptr) << name.toStdString();
  return control;
}

template <typename T>
T* Control(const QObject& dialog, const char* name) {
  return Control<T>(dialog, QString::fromLatin1(name));
}

// The control of dialog id `id`, named "ctl<id>".
template <typename T>
T* Control(const QObject& dialog, int id) {
  return Control<T>(dialog, ControlName(id));
}

}  // namespace korvan::test
