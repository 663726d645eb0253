#include "detect/dialogs/mask_canvas.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace korvan {
namespace {

// Largest enlarged picture; anything bigger only takes room from the rest of the desktop.
constexpr int kMaxZoomedWidth = 640;
constexpr int kMaxZoomedHeight = 480;

// Amber, like the tint of the ignored area in the live picture, translucent so the scene
// under an ignored area stays recognisable.
constexpr QRgb kTint = qRgba(255, 160, 0, 150);
const QColor kTintColor = QColor::fromRgba(kTint);
const QColor kTintEdge(255, 190, 40);
const QColor kWatchEdge(255, 255, 255);

MaskDragButton DragButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return MaskDragButton::kLeft;
    case Qt::RightButton:
      return MaskDragButton::kRight;
    default:
      return MaskDragButton::kNone;
  }
}

std::int64_t EventMs(const QMouseEvent& event) { return static_cast<std::int64_t>(event.timestamp()); }

}  // namespace

CMaskCanvas::CMaskCanvas(CRegionMask& mask, const GreyView& grey, QSize available, QWidget* parent)
    : QWidget(parent), mask_(mask) {
  const int width = mask_.Width();
  const int height = mask_.Height();
  backdrop_ = QImage(width, height, QImage::Format_Grayscale8);
  backdrop_.fill(0);
  const int rows = grey.Empty() ? 0 : std::min(height, grey.height);
  const int columns = std::min(width, grey.width);
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* src = grey.Row(y);
    uchar* dst = backdrop_.scanLine(y);
    // Dimmed so that the painted areas stand out even over white parts of the scene.
    for (int x = 0; x < columns; ++x) dst[x] = static_cast<uchar>(src[x] * 9 / 10);
  }

  displaySize_ = DisplaySize(QSize(width, height), available);
  setFixedSize(displaySize_);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  RebuildOverlay();
}

QSize CMaskCanvas::DisplaySize(QSize image, QSize available) {
  if (image.isEmpty()) return {};
  const bool limited = available.isValid() && !available.isEmpty();
  const auto fits = [&](QSize size) {
    return !limited || (size.width() <= available.width() && size.height() <= available.height());
  };
  int zoom = std::max(1, std::min(kMaxZoomedWidth / image.width(), kMaxZoomedHeight / image.height()));
  while (zoom > 1 && !fits(image * zoom)) --zoom;
  if (fits(image * zoom)) return image * zoom;
  const QSize shrunk = image.scaled(available, Qt::KeepAspectRatio);
  return shrunk.expandedTo(QSize(1, 1));
}

MaskPoint CMaskCanvas::ToImage(QPointF position) const {
  if (displaySize_.isEmpty()) return {};
  const double x = std::floor(position.x() * mask_.Width() / displaySize_.width());
  const double y = std::floor(position.y() * mask_.Height() / displaySize_.height());
  // The pointer can be far outside while a button is held; keep the numbers in int range.
  constexpr double kLimit = 1 << 30;
  return MaskPoint{static_cast<int>(std::clamp(x, -kLimit, kLimit)), static_cast<int>(std::clamp(y, -kLimit, kLimit))};
}

QRect CMaskCanvas::ToCanvas(const MaskRect& rect) const {
  if (mask_.Empty()) return {};
  const auto cx = [this](int x) {
    return static_cast<int>(static_cast<std::int64_t>(x) * displaySize_.width() / mask_.Width());
  };
  const auto cy = [this](int y) {
    return static_cast<int>(static_cast<std::int64_t>(y) * displaySize_.height() / mask_.Height());
  };
  return QRect(QPoint(cx(rect.left), cy(rect.top)), QPoint(cx(rect.right) - 1, cy(rect.bottom) - 1));
}

void CMaskCanvas::RebuildOverlay() {
  const int width = mask_.Width();
  const int height = mask_.Height();
  overlay_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
  const QRgb tint = qPremultiply(kTint);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* maskRow = mask_.Row(y);
    auto* dst = reinterpret_cast<QRgb*>(overlay_.scanLine(y));
    for (int x = 0; x < width; ++x) dst[x] = maskRow[x] != 0 ? tint : 0;
  }
  update();
}

bool CMaskCanvas::event(QEvent* event) {
  // Another window took the focus in the middle of a drag: the button-up will not come here,
  // so the drag ends without changing anything.
  if (event->type() == QEvent::WindowDeactivate && drag_.Active()) {
    drag_.Cancel();
    update();
  }
  return QWidget::event(event);
}

void CMaskCanvas::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect target(QPoint(0, 0), displaySize_);
  painter.drawImage(target, backdrop_);
  painter.drawImage(target, overlay_);

  if (!drag_.Active()) return;
  const MaskRect rect = drag_.PendingRect(mask_.Width(), mask_.Height());
  if (rect.Empty()) return;
  const QRect area = ToCanvas(rect);
  const bool ignoring = drag_.Button() == MaskDragButton::kLeft;
  // Show the rectangle as it will be once the button goes up.
  painter.drawImage(area, backdrop_, QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
  if (ignoring) painter.fillRect(area, kTintColor);
  painter.setPen(QPen(ignoring ? kTintEdge : kWatchEdge, 1, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void CMaskCanvas::mousePressEvent(QMouseEvent* event) {
  const MaskDragButton button = DragButton(event->button());
  if (button == MaskDragButton::kNone) return QWidget::mousePressEvent(event);
  if (drag_.Press(button, ToImage(event->position()), EventMs(*event))) update();
  event->accept();
}

void CMaskCanvas::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_.Active()) return QWidget::mouseMoveEvent(event);
  drag_.Move(ToImage(event->position()));
  update();
  event->accept();
}

void CMaskCanvas::mouseReleaseEvent(QMouseEvent* event) {
  const MaskDragButton button = DragButton(event->button());
  if (button == MaskDragButton::kNone || button != drag_.Button()) return QWidget::mouseReleaseEvent(event);
  drag_.Move(ToImage(event->position()));
  if (drag_.Release(button, EventMs(*event), mask_)) {
    RebuildOverlay();
    Q_EMIT MaskChanged();
  }
  update();
  event->accept();
}

void CMaskCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double-click starts no drag.
  switch (DragButton(event->button())) {
    case MaskDragButton::kLeft:
      mask_.Clear();
      break;
    case MaskDragButton::kRight:
      mask_.Invert();
      break;
    case MaskDragButton::kNone:
      return QWidget::mouseDoubleClickEvent(event);
  }
  drag_.Cancel();
  RebuildOverlay();
  Q_EMIT MaskChanged();
  event->accept();
}

}  // namespace korvan
