/*
 * Draws one hour of a day as 60 coloured cells and turns drags over it into minute ranges.
 * paintEvent reads the day given to SetMinutes at the hour set by SetHour, but never writes it:
 * MinutesPainted reports each range and the owner changes the day and repaints. A drag starts with
 * a left or right press inside the bar; each move reports every minute from the last reported one
 * to the new one, and releasing the same button ends it.
 */
#include "detect/dialogs/minute_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "detect/dialogs/schedule_colours.h"

namespace korvan {
namespace {

constexpr double kSideMargin = 16.0;
constexpr double kBarHeight = 26.0;
constexpr double kTickLength = 5.0;

QString TimeText(int hour, int minute) {
  return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

CMinuteBar::CMinuteBar(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CMinuteBar::SetMinutes(const DayMinutes* minutes) {
  minutes_ = minutes;
  update();
}

void CMinuteBar::SetHour(int hour) {
  // Keeps paintEvent's reads inside the day: hour 23 reads indices 1380 to 1439.
  hour_ = std::clamp(hour, 0, 23);
  update();
}

QSize CMinuteBar::sizeHint() const {
  return {360, static_cast<int>(kBarHeight + kTickLength) + fontMetrics().height() + 6};
}

QSize CMinuteBar::minimumSizeHint() const { return {240, sizeHint().height()}; }

QRectF CMinuteBar::BarRect() const {
  // At least 60 pixels wide even in a narrower widget, so each minute keeps a cell.
  return {kSideMargin, 2.0, std::max(60.0, width() - 2 * kSideMargin), kBarHeight};
}

int CMinuteBar::MinuteAt(double x) const {
  const QRectF bar = BarRect();
  // With the bar at x 16 and 328 wide, x = 100 gives floor(84 * 60 / 328) = 15; points left or
  // right of the bar clamp to 0 or 59.
  const auto minute = static_cast<int>(std::floor((x - bar.left()) * kMinutesPerHour / bar.width()));
  return std::clamp(minute, 0, kMinutesPerHour - 1);
}

QPointF CMinuteBar::PointOf(int minuteOfHour) const {
  const QRectF bar = BarRect();
  // The 0.5 puts the point in the middle of the cell, not on its left edge.
  return {bar.left() + (minuteOfHour + 0.5) * bar.width() / kMinutesPerHour, bar.center().y()};
}

void CMinuteBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF bar = BarRect();
  const double cell = bar.width() / kMinutesPerHour;
  const int firstMinute = hour_ * kMinutesPerHour;
  if (minutes_ != nullptr) {
    for (int m = 0; m < kMinutesPerHour; ++m) {
      const bool on = (*minutes_)[static_cast<std::size_t>(firstMinute + m)] == kMinuteOn;
      // Cells from rounded edges so that neighbours meet without gaps or overlaps.
      const double left = std::round(bar.left() + m * cell);
      // Both edges of each cell come from the same rounding, so cell m's right edge is cell m+1's
      // left edge.
      const double right = std::round(bar.left() + (m + 1) * cell);
      painter.fillRect(QRectF(left, bar.top(), right - left, bar.height()),
                       on ? MinuteOnColour() : MinuteOffColour());
    }
  }

  const QColor ink = palette().color(QPalette::WindowText);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 1.0));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(bar);
  QFont small = font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
  painter.setFont(small);
  // Every 10 minutes, including 60, so the right end is labelled with the next hour; hour 23 ends
  // with "24:00".
  for (int m = 0; m <= kMinutesPerHour; m += 10) {
    const double x = bar.left() + m * cell;
    painter.drawLine(QPointF(x, bar.bottom()), QPointF(x, bar.bottom() + kTickLength));
    // Inner ticks also hang from the top edge; the two ends already lie on the border.
    if (m > 0 && m < kMinutesPerHour) {
      painter.drawLine(QPointF(x, bar.top()), QPointF(x, bar.top() + kTickLength));
    }
    const QString label = m == kMinutesPerHour ? TimeText(hour_ + 1, 0) : TimeText(hour_, m);
    const QRectF box(x - 24, bar.bottom() + kTickLength, 48, fontMetrics().height() + 2);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, label);
  }
}

void CMinuteBar::PaintTo(int minuteOfHour) {
  // Right after a press lastMinute_ is -1, so the range is just the pressed minute; after 10, a
  // move to 14 reports base+10 to base+14.
  const int from = lastMinute_ < 0 ? minuteOfHour : lastMinute_;
  lastMinute_ = minuteOfHour;
  const int base = hour_ * kMinutesPerHour;
  Q_EMIT MinutesPainted(base + std::min(from, minuteOfHour), base + std::max(from, minuteOfHour),
                        dragButton_ == Qt::LeftButton);
}

void CMinuteBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
  // A second button during a drag, or a press outside the bar, starts nothing.
  if (dragButton_ != Qt::NoButton || !BarRect().contains(event->position())) return;
  dragButton_ = event->button();
  lastMinute_ = -1;
  PaintTo(MinuteAt(event->position().x()));
}

void CMinuteBar::mouseMoveEvent(QMouseEvent* event) {
  // Moves count only while the button that started the drag is still held.
  if (dragButton_ == Qt::NoButton || !(event->buttons() & dragButton_)) return;
  // Every minute between the last position and this one counts, however fast the mouse moves.
  const int minute = MinuteAt(event->position().x());
  if (minute != lastMinute_) PaintTo(minute);
}

void CMinuteBar::mouseReleaseEvent(QMouseEvent* event) {
  // Only the button that started the drag ends it; lastMinute_ is reset so the next drag starts
  // fresh.
  if (event->button() != dragButton_) return;
  dragButton_ = Qt::NoButton;
  lastMinute_ = -1;
}

}  // namespace korvan
