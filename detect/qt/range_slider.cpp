/*
 * Implements the two-thumb slider. When the control is inverted, values are stored negated, so
 * drawing and hit-testing always work on an increasing stored scale; setters and getters translate
 * at the boundary. Geometry is recomputed from the widget size on each call: two arrow buttons,
 * each three quarters of the thickness wide, bracket a track whose pixel offsets map linearly onto
 * min_..max_. A press picks the part to drag, moves rewrite left_/right_ from the pointer, and
 * arrow keys shift by one pixel's worth of value. Every change goes through Notify, which emits
 * the signal and sends the bus message.
 */
#include "detect/qt/range_slider.h"
#include "support/qt/control_name.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace korvan {
namespace {

const QColor kBackground(120, 120, 120);
const QColor kBar(255, 255, 255);
const QColor kVisualBand(200, 200, 250);

}  // namespace

MessageId RangeChangedMessage() {
  // Registered on first use and cached. The constructor calls this, so registration happens when
  // the first slider is built rather than at its first change.
  static const MessageId id = CMessageBus::Process().RegisterMessage(kRangeChangedMessageName);
  return id;
}

CRangeSlider::CRangeSlider(int controlId, QWidget* parent) : QWidget(parent), controlId_(controlId) {
  if (controlId > 0) setObjectName(ControlName(controlId));
  RangeChangedMessage();
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::ArrowCursor);
  SetHorizontal(true);
}

void CRangeSlider::SetHorizontal(bool horizontal) {
  horizontal_ = horizontal;
  setSizePolicy(horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                           : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
  updateGeometry();
  update();
}

void CRangeSlider::SetMinMax(double a, double b) {
  if (a > b) std::swap(a, b);
  // Inverted: the scale a..b is stored as -b..-a, so min_ stays below max_. For example, 10..20
  // becomes -20..-10.
  min_ = inverted_ ? -b : a;
  max_ = inverted_ ? -a : b;
  Normalise();
  update();
}

void CRangeSlider::SetRange(double left, double right) {
  // Inverted, the ends swap roles: left 3, right 7 is stored as left_ -7, right_ -3.
  left_ = inverted_ ? -right : left;
  right_ = inverted_ ? -left : right;
  Normalise();
  update();
}

void CRangeSlider::SetVisualMinMax(double a, double b) {
  visualMin_ = inverted_ ? -b : a;
  visualMax_ = inverted_ ? -a : b;
  ClampVisual();
  update();
}

void CRangeSlider::SetVisualMode(bool on) {
  if (visualMode_ == on) return;
  visualMode_ = on;
  update();
}

std::pair<double, double> CRangeSlider::GetRange() const {
  return inverted_ ? std::pair{-right_, -left_} : std::pair{left_, right_};
}

std::pair<double, double> CRangeSlider::GetMinMax() const {
  return inverted_ ? std::pair{-max_, -min_} : std::pair{min_, max_};
}

std::pair<double, double> CRangeSlider::GetVisualMinMax() const {
  return inverted_ ? std::pair{-visualMax_, -visualMin_} : std::pair{visualMin_, visualMax_};
}

void CRangeSlider::Normalise() {
  // The order matters. Left is raised to min, right raised to left, right cut to max, then left
  // lowered to right. After all four steps, min_ <= left_ <= right_ <= max_. Example: scale 0..10,
  // range 12..15: right becomes 10 (right notified), then left becomes 10 (left notified).
  if (left_ < min_) {
    left_ = min_;
    Notify(kLeftChanged);
  }
  if (right_ < left_) {
    right_ = left_;
    Notify(kRightChanged);
  }
  if (right_ > max_) {
    right_ = max_;
    Notify(kRightChanged);
  }
  if (left_ > right_) {
    left_ = right_;
    Notify(kLeftChanged);
  }
}

void CRangeSlider::ClampVisual() {
  // Same clamping for the reference range, without notifications. A reference wholly outside the
  // scale collapses onto one end: scale 0..10, reference -5..-2 gives 0..0.
  if (visualMin_ < min_) {
    visualMin_ = min_;
    if (min_ > visualMax_) visualMax_ = min_;
  }
  if (visualMax_ < visualMin_) visualMax_ = visualMin_;
  if (visualMax_ > max_) {
    visualMax_ = max_;
    if (max_ < visualMin_) visualMin_ = max_;
  }
}

void CRangeSlider::Notify(int part) {
  Q_EMIT RangeChanged(part);
  // The signal serves Qt connections. The bus message carries the part as wParam and the control
  // id as the last argument.
  CMessageBus::Process().Send(RangeChangedMessage(), static_cast<MessageWParam>(part), controlId_);
}

int CRangeSlider::Length() const { return horizontal_ ? width() : height(); }
int CRangeSlider::Thickness() const { return horizontal_ ? height() : width(); }
// Example: a horizontal 240x18 control has arrows 13 px wide (54/4 with integer division) and a
// track of 240-26 = 214 px.
int CRangeSlider::ArrowWidth() const { return Thickness() * 3 / 4; }
int CRangeSlider::TrackLength() const { return Length() - 2 * ArrowWidth(); }

int CRangeSlider::StoredOffset(double stored) const {
  const int track = TrackLength();
  // An empty scale or a control too small for its arrows puts every value at the start.
  if (!(max_ > min_) || track <= 0) return 0;
  // Rounds to the nearest pixel. With scale 0..100 and a 214 px track, value 50 gives floor(107 +
  // 0.5) = 107.
  return static_cast<int>(std::floor((stored - min_) / (max_ - min_) * track + 0.5));
}

int CRangeSlider::OffsetOf(double value) const { return StoredOffset(inverted_ ? -value : value); }

double CRangeSlider::Step() const {
  const int track = TrackLength();
  // With 214 px for 0..100, one pixel is about 0.467.
  return track > 0 ? (max_ - min_) / track : 0.0;
}

QRect CRangeSlider::PartRect(int along, int alongLength, int across, int acrossLength) const {
  return horizontal_ ? QRect(along, across, alongLength, acrossLength)
                     : QRect(across, along, acrossLength, alongLength);
}

QRect CRangeSlider::LeftArrowRect() const {
  // The left arrow starts at the left value's offset. The right arrow sits one arrow width
  // further, so when left_ equals right_ the two arrows touch.
  return PartRect(StoredOffset(left_), ArrowWidth(), 0, Thickness());
}

QRect CRangeSlider::RightArrowRect() const {
  return PartRect(ArrowWidth() + StoredOffset(right_), ArrowWidth(), 0, Thickness());
}

QRect CRangeSlider::BarRect() const {
  // The bar runs from the end of the left arrow to the start of the right arrow. It starts one
  // pixel in across the track.
  const int start = StoredOffset(left_) + ArrowWidth();
  const int end = ArrowWidth() + StoredOffset(right_);
  return PartRect(start, end - start, 1, Thickness() - 1);
}

QSize CRangeSlider::sizeHint() const { return horizontal_ ? QSize(240, 18) : QSize(18, 240); }
QSize CRangeSlider::minimumSizeHint() const { return horizontal_ ? QSize(80, 14) : QSize(14, 80); }

void CRangeSlider::DrawArrowButton(QPainter& painter, const QRect& rect, bool pointsForward) const {
  if (rect.isEmpty()) return;
  const QPalette& pal = palette();
  painter.fillRect(rect, pal.color(QPalette::Button));
  // One-pixel raised edge.
  painter.setPen(pal.color(QPalette::Light));
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(pal.color(QPalette::Dark));
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());

  // The triangle, described along and across the track.
  const double along0 = horizontal_ ? rect.left() : rect.top();
  const double across0 = horizontal_ ? rect.top() : rect.left();
  const double alongSize = horizontal_ ? rect.width() : rect.height();
  const double acrossSize = horizontal_ ? rect.height() : rect.width();
  auto at = [&](double along, double across) {
    const double a = along0 + along * alongSize;
    const double c = across0 + across * acrossSize;
    return horizontal_ ? QPointF(a, c) : QPointF(c, a);
  };
  // The triangle fills the middle third of the button. Forward arrows put the base at one third
  // along and the tip at two thirds; backward arrows do the reverse.
  const double base = pointsForward ? 1.0 / 3 : 2.0 / 3;
  const double tip = pointsForward ? 2.0 / 3 : 1.0 / 3;
  const QPolygonF triangle{at(base, 1.0 / 3), at(base, 2.0 / 3), at(tip, 0.5)};
  // save/restore keep the antialiasing, pen and brush from leaking into the rest of paintEvent.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(isEnabled() ? QColor(Qt::black) : pal.color(QPalette::Disabled, QPalette::WindowText));
  painter.drawPolygon(triangle);
  painter.restore();
}

void CRangeSlider::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);

  // Arrow buttons first; a bar of no width leaves them side by side.
  DrawArrowButton(painter, LeftArrowRect(), true);
  DrawArrowButton(painter, RightArrowRect(), false);

  const QRect bar = BarRect();
  if (bar.isEmpty()) return;
  painter.fillRect(bar, kBar);

  // The band is drawn only where the reference overlaps the selection. It is clipped to the bar,
  // so it never covers the arrows.
  if (visualMode_ && visualMin_ < right_ && visualMax_ > left_) {
    const int start = ArrowWidth() + StoredOffset(visualMin_);
    const int end = ArrowWidth() + StoredOffset(visualMax_);
    const QRect band = PartRect(start, end - start, 1, Thickness() - 1).intersected(bar);
    if (!band.isEmpty()) painter.fillRect(band, kVisualBand);
  }

  if (hasFocus()) {
    const QRect focus = bar.adjusted(3, 3, -3, -3);
    // The inset shrinks each side by 3 px, so a bar 7 px or less across gets no focus rectangle.
    if (focus.width() > 1 && focus.height() > 1) {
      QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(focus.adjusted(0, 0, -1, -1));
    }
  }
}

void CRangeSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // A second press during a drag keeps the part already chosen.
  if (dragging_) return;
  const QPoint at = event->position().toPoint();
  // Arrows are tested before the bar. A click anywhere else starts no drag.
  if (LeftArrowRect().contains(at)) {
    dragPart_ = kDragLeft;
  } else if (RightArrowRect().contains(at)) {
    dragPart_ = kDragRight;
  } else if (BarRect().contains(at)) {
    dragPart_ = kDragBar;
  } else {
    return;
  }
  // Qt keeps sending this widget the moves until the button is released.
  dragging_ = true;
}

void CRangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const double s = Step();
  // With no track, Step() is 0 and every formula below would collapse to min_, so the move is
  // ignored.
  if (TrackLength() <= 0) return;
  const QPoint at = event->position().toPoint();
  const int p = horizontal_ ? at.x() : at.y();
  const int aw = ArrowWidth();
  switch (dragPart_) {
    case kDragLeft:
      // The pointer is taken as the arrow's centre. Subtracting half an arrow gives the arrow's
      // edge, which equals the left value's offset. Example: 0..100 over 214 px with 13 px arrows
      // and the pointer at x=113 gives (113-6)*0.467 ≈ 50.
      left_ = min_ + (p - aw / 2) * s;
      if (left_ >= right_) left_ = right_;
      if (left_ <= min_) left_ = min_;
      Notify(kLeftChanged);
      break;
    case kDragRight: {
      const double before = right_;
      // The right arrow begins one arrow width past its offset, so its centre lies 1.5 arrow
      // widths past it: 19 px (integer 39/2) for 13 px arrows.
      right_ = min_ + (p - 3 * aw / 2) * s;
      if (right_ <= left_) right_ = left_;
      if (right_ >= max_) right_ = max_;
      Notify(right_ != before ? kRightChanged : kLeftChanged);
      break;
    }
    case kDragBar: {
      // The width is kept and the range is centred on the pointer, shifted by one arrow width
      // because the bar starts after the left arrow. An end that reaches the scale limit pulls the
      // whole range back, preserving the width.
      const double w = right_ - left_;
      const double centre = min_ + (p - aw) * s;
      left_ = centre - w / 2;
      right_ = centre + w / 2;
      if (left_ <= min_) {
        left_ = min_;
        right_ = min_ + w;
      }
      if (right_ >= max_) {
        right_ = max_;
        left_ = max_ - w;
      }
      Notify(kBothChanged);
      break;
    }
  }
  update();
}

void CRangeSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void CRangeSlider::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers();
  // Down counts as forward on a vertical slider, because offsets grow downward there. Forward
  // therefore always raises the stored value.
  const int forward = horizontal_ ? Qt::Key_Right : Qt::Key_Down;
  const int backward = horizontal_ ? Qt::Key_Left : Qt::Key_Up;
  // Ctrl-modified arrows and every other key are handed on to QWidget.
  if ((modifiers & Qt::ControlModifier) || (event->key() != forward && event->key() != backward)) {
    QWidget::keyPressEvent(event);
    return;
  }
  // One press moves by one pixel's worth of value. Shift moves only the right end; otherwise both
  // ends move together.
  const double step = event->key() == forward ? Step() : -Step();
  const bool rightOnly = (modifiers & Qt::ShiftModifier) != 0;
  right_ += step;
  if (!rightOnly) left_ += step;
  if (right_ > max_) right_ = max_;
  if (left_ < min_) left_ = min_;
  // If the ends crossed after clamping, the left end moves onto the right. When the left end sits
  // at min_, the right end stops on it instead.
  if (right_ < left_) {
    if (left_ != min_) {
      left_ = right_;
    } else {
      right_ = left_;
    }
  }
  Notify(rightOnly ? kLeftChanged : kBothChanged);
  update();
}

void CRangeSlider::focusInEvent(QFocusEvent* event) {
  // Repaints to add or remove the dotted focus rectangle drawn in paintEvent.
  QWidget::focusInEvent(event);
  update();
}

void CRangeSlider::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace korvan
