#pragma once
// The 60 minutes of one hour of a day, left to right, in the colours of the clock face, with a
// tick every 10 minutes. Dragging with the left button reports the minutes passed over as on,
// with the right button as off; the dialog changes the day.
#include <QWidget>

#include "detect/day_record.h"

namespace korvan {

class CMinuteBar final : public QWidget {
  Q_OBJECT

 public:
  explicit CMinuteBar(QWidget* parent = nullptr);

  // The day drawn; it must outlive the bar. Null draws an empty bar.
  void SetMinutes(const DayMinutes* minutes);
  // Shows hour 0 ... 23.
  void SetHour(int hour);
  int Hour() const { return hour_; }

  // The minute of the hour under x (clamped into the bar), and the middle of a minute's cell.
  int MinuteAt(double x) const;
  QPointF PointOf(int minuteOfHour) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  // Minutes of the day first ... last (inclusive, inside the shown hour) were painted.
  void MinutesPainted(int first, int last, bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRectF BarRect() const;
  void PaintTo(int minuteOfHour);

  const DayMinutes* minutes_ = nullptr;
  int hour_ = 0;
  Qt::MouseButton dragButton_ = Qt::NoButton;
  int lastMinute_ = -1;
};

}  // namespace korvan
