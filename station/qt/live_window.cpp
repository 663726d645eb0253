/*
 * Shows frames handed over by a CLiveFrame. The source's notify callback runs on the processing
 * thread and only queues TakePicture onto the window's thread. There the frame is copied inside
 * the source's Take, and a repaint is requested. paintEvent draws a kBorder-wide frame, green or
 * red, around the picture scaled to the rest of the client area. Closing only hides the window and
 * emits a signal, so the same window can be shown again.
 */
#include "station/qt/live_window.h"

#include <QCloseEvent>
#include <QMetaObject>
#include <QPainter>

#include "pipeline/live_frame.h"

namespace korvan {

namespace {
const QColor kQuietBorder(0, 180, 0);
const QColor kMotionBorder(255, 50, 50);
}  // namespace

CLiveWindow::CLiveWindow(CLiveFrame& source, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), source_(source) {
  setObjectName("dlg129");
  setWindowTitle("Live Video Stream");
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetLiveSize(320, 240);
  // Called on the processing thread: only queue the painting on this one.
  source_.SetNotify([this] { QMetaObject::invokeMethod(this, &CLiveWindow::TakePicture, Qt::QueuedConnection); });
}

// Clears the callback so the processing thread queues no more calls once the window is gone.
CLiveWindow::~CLiveWindow() { source_.SetNotify({}); }

void CLiveWindow::SetLiveSize(int width, int height) {
  // A 320 × 240 picture gives a fixed 340 × 260 window.
  setFixedSize(width + 2 * kBorder, height + 2 * kBorder);
}

void CLiveWindow::TakePicture() {
  source_.Take([this](const CFrameImage& frame, bool motion) {
    // The frame's rows are blue-green-red, padded to 4 bytes: one copy into a picture of ours.
    const QImage view(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888);
    // The view only wraps the frame's pixels; the copy gives the window a picture of its own.
    picture_ = view.copy();
    motion_ = motion;
  });
  update();
}

void CLiveWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor border = motion_ ? kMotionBorder : kQuietBorder;
  const int w = width() - 2 * kBorder;
  const int h = height() - 2 * kBorder;
  // The left and right strips run the full height and the top and bottom strips fill the gap
  // between them, so no pixel is painted twice.
  painter.fillRect(0, 0, kBorder, h + 2 * kBorder, border);
  painter.fillRect(kBorder, 0, w, kBorder, border);
  painter.fillRect(kBorder, h + kBorder, w, kBorder, border);
  painter.fillRect(w + kBorder, 0, kBorder, h + 2 * kBorder, border);
  // Black until the first frame has been taken.
  if (picture_.isNull()) {
    painter.fillRect(kBorder, kBorder, w, h, Qt::black);
  } else {
    painter.drawImage(QRect(kBorder, kBorder, w, h), picture_);
  }
}

void CLiveWindow::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the dialog from closing; the window is hidden instead, and the
  // controller learns of it through closedByUser.
  event->ignore();
  hide();
  Q_EMIT closedByUser();
}

}  // namespace korvan
