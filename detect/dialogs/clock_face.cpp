/*
 * Draws and drives the 24-hour clock face. paintEvent fills the face with one pie per run of equal
 * minutes from the day given to SetMinutes, then draws the rim, hour ticks, hour numbers and the
 * hand. MinuteAngle sets every angle; PointAt turns a minute into a point, and MinuteAt turns a
 * mouse point back into a minute. The mouse handlers move the hand through MoveHand, which
 * repaints and reports hovering. They also turn presses and drags into hour signals, using
 * paintingHour_ so each hour is reported once per drag.
 */
#include "detect/dialogs/clock_face.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "detect/dialogs/schedule_colours.h"

namespace korvan {
namespace {

// Room around the face for the hour numbers.
constexpr double kLabelMargin = 18.0;
// Ordinary hour ticks run from this fraction of the radius to the rim; every sixth hour starts
// 0.06 further in.
constexpr double kTickInner = 0.88;
constexpr double kHandLength = 0.96;

// Qt measures pie angles in 1/16 degree, counter-clockwise from three o'clock; one minute of
// the day is a quarter degree clockwise from twelve.
constexpr int kTopAngle16 = 90 * 16;
// 1440 minutes make 360 degrees, so each minute is a quarter degree, which is 4 sixteenths.
constexpr int kMinuteAngle16 = 4;

// Returns radians clockwise from twelve: minute 360 gives pi / 2, three o'clock on this face.
double MinuteAngle(double minute) { return minute * 2.0 * std::numbers::pi / kMinutesPerDay; }

}  // namespace

CClockFace::CClockFace(QWidget* parent) : QWidget(parent) {
  // Tracking delivers moves with no button down, so the hand follows the pointer.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CClockFace::SetMinutes(const DayMinutes* minutes) {
  minutes_ = minutes;
  update();
}

QSize CClockFace::sizeHint() const { return {260, 260}; }
QSize CClockFace::minimumSizeHint() const { return {200, 200}; }

QPointF CClockFace::Centre() const { return QRectF(rect()).center(); }

double CClockFace::Radius() const {
  // Subtracts the margin to leave room for the labels; the floor of 10 keeps a face on very small
  // widgets.
  return std::max(10.0, std::min(width(), height()) / 2.0 - kLabelMargin);
}

QPointF CClockFace::PointAt(int minute, double fraction) const {
  const double angle = MinuteAngle(minute);
  const double r = Radius() * fraction;
  // Screen y grows downward, so the minus cosine puts minute 0 at the top and the sine runs
  // clockwise.
  return Centre() + QPointF(r * std::sin(angle), -r * std::cos(angle));
}

int CClockFace::MinuteAt(QPointF point) const {
  const QPointF offset = point - Centre();
  // Points past the rim, including the label ring, give -1.
  if (std::hypot(offset.x(), offset.y()) > Radius()) return -1;
  // atan2(x, -y) measures clockwise from twelve, matching PointAt; negative results are brought
  // into 0..2 pi.
  double angle = std::atan2(offset.x(), -offset.y());
  if (angle < 0) angle += 2.0 * std::numbers::pi;
  const auto minute = static_cast<int>(angle * kMinutesPerDay / (2.0 * std::numbers::pi));
  // Clamps because an angle that rounds to exactly 2 pi would give 1440.
  return std::clamp(minute, 0, kMinutesPerDay - 1);
}

void CClockFace::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = Centre();
  const double radius = Radius();
  const QRectF face(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);

  // One pie per run of equal minutes; the outline in the fill colour closes the seams.
  if (minutes_ != nullptr) {
    int start = 0;
    // Minutes 0..359 on and the rest off give two pies: start 0 with span 360, then start 360 with
    // span 1080.
    while (start < kMinutesPerDay) {
      const std::uint8_t flag = (*minutes_)[static_cast<std::size_t>(start)];
      int end = start + 1;
      while (end < kMinutesPerDay && (*minutes_)[static_cast<std::size_t>(end)] == flag) ++end;
      const QColor colour = flag == kMinuteOn ? MinuteOnColour() : MinuteOffColour();
      painter.setPen(QPen(colour, 1.0));
      painter.setBrush(colour);
      // The start angle counts down from the top, and the negative span sweeps clockwise.
      painter.drawPie(face, kTopAngle16 - kMinuteAngle16 * start,
                      -kMinuteAngle16 * (end - start));
      start = end;
    }
  }

  const QColor ink = palette().color(QPalette::WindowText);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(ink, 1.5));
  painter.drawEllipse(face);

  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
  painter.setFont(small);
  for (int hour = 0; hour < 24; ++hour) {
    const int minute = hour * kMinutesPerHour;
    const bool quarter = hour % 6 == 0;
    painter.setPen(QPen(ink, quarter ? 2.0 : 1.0));
    painter.drawLine(PointAt(minute, quarter ? kTickInner - 0.06 : kTickInner), PointAt(minute, 1.0));
    // Places the labels half a margin beyond the rim, given to PointAt as a fraction of the
    // radius.
    const QPointF at = PointAt(minute, (radius + kLabelMargin / 2.0 + 1.0) / radius);
    const QRectF box(at.x() - 12, at.y() - 8, 24, 16);
    painter.drawText(box, Qt::AlignCenter, QString::number(hour));
  }

  if (handMinute_ >= 0) {
    painter.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, PointAt(handMinute_, kHandLength));
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(ink);
  painter.drawEllipse(centre, 3.0, 3.0);
}

void CClockFace::MoveHand(int minute) {
  // An unchanged minute skips the repaint and the signal, so moves within one minute emit nothing.
  if (minute == handMinute_) return;
  handMinute_ = minute;
  update();
  // Leaving the face (-1) repaints with no hand but emits no MinuteHovered.
  if (minute >= 0) Q_EMIT MinuteHovered(minute);
}

void CClockFace::mousePressEvent(QMouseEvent* event) {
  const int minute = MinuteAt(event->position());
  MoveHand(minute);
  if (minute < 0) return;
  const int hour = minute / kMinutesPerHour;
  if (event->button() == Qt::LeftButton) {
    paintingHour_ = hour;
    Q_EMIT HourPainted(hour);
  } else if (event->button() == Qt::RightButton) {
    Q_EMIT HourPicked(hour);
  }
}

void CClockFace::mouseMoveEvent(QMouseEvent* event) {
  const int minute = MinuteAt(event->position());
  MoveHand(minute);
  // A drag paints only with the left button held after a press on the face; paintingHour_ -1
  // ignores drags that started outside it.
  if (minute < 0 || !(event->buttons() & Qt::LeftButton) || paintingHour_ < 0) return;
  const int hour = minute / kMinutesPerHour;
  // Staying within one hour emits nothing more.
  if (hour == paintingHour_) return;
  paintingHour_ = hour;
  Q_EMIT HourPainted(hour);
}

void CClockFace::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) paintingHour_ = -1;
}

void CClockFace::leaveEvent(QEvent*) { MoveHand(-1); }

}  // namespace korvan
