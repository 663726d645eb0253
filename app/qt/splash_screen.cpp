#include "app/qt/splash_screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "support/station_file.h"

namespace korvan {
namespace {

constexpr int kHideAfterMs = 3000;
// Larger splash pictures are refused; a start-up picture is a few hundred kilobytes.
constexpr std::int64_t kMaxSplashFileBytes = std::int64_t{16} * 1024 * 1024;

}  // namespace

QtSplashScreen::QtSplashScreen() = default;
QtSplashScreen::~QtSplashScreen() { Close(); }

bool QtSplashScreen::Start(const std::string& picturePath) {
  if (window_) return true;
  std::vector<std::uint8_t> jpeg;
  if (!ReadStationFile(picturePath, jpeg, kMaxSplashFileBytes)) return false;
  CFrameImage picture;
  std::string error;
  if (!DecodeJpeg(jpeg, picture, &error)) {
    ReportIgnoredFile(picturePath + ": " + error);
    return false;
  }
  // Qt has no 24-bit BGR format; present the rows as RGB888 and swap the channels.
  const QImage image = QImage(picture.Pixels(), picture.Width(), picture.Height(), picture.Stride(),
                              QImage::Format_RGB888)
                           .rgbSwapped();

  window_ = std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
  window_->setObjectName("splash");
  auto* label = new QLabel(window_.get());
  label->setPixmap(QPixmap::fromImage(image));
  auto* layout = new QVBoxLayout(window_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(label);
  window_->setFixedSize(picture.Width(), picture.Height());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    window_->move(screen->availableGeometry().center() - window_->rect().center());
  }
  window_->show();
  QTimer::singleShot(kHideAfterMs, window_.get(), [w = window_.get()] { w->hide(); });
  // Paint it now: start-up goes on without returning to the event loop for a while.
  QApplication::processEvents();
  return true;
}

void QtSplashScreen::Close() { window_.reset(); }

bool QtSplashScreen::IsVisible() const { return window_ && window_->isVisible(); }

}  // namespace korvan
