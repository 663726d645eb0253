#pragma once
// A 24-hour clock face showing the minutes of one day: 00:00 at the top, running clockwise, one
// turn a day; on minutes green, off minutes red, a tick at every hour. A hand follows the mouse.
// The face only reports what the mouse does; the dialog changes the day.
#include <QWidget>

#include "detect/day_record.h"

namespace korvan {

class CClockFace final : public QWidget {
  Q_OBJECT

 public:
  explicit CClockFace(QWidget* parent = nullptr);

  // The day drawn; it must outlive the face. Null draws an empty face.
  void SetMinutes(const DayMinutes* minutes);

  // The minute under `point`, -1 outside the face.
  int MinuteAt(QPointF point) const;
  // The point of `minute` at `fraction` of the face's radius from its centre.
  QPointF PointAt(int minute, double fraction) const;
  // The minute the hand points at, -1 when the mouse is not over the face.
  int HandMinute() const { return handMinute_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void MinuteHovered(int minute);
  // The left button went down over `hour`, or the hand entered `hour` with the button down.
  void HourPainted(int hour);
  // A right click over `hour`.
  void HourPicked(int hour);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPointF Centre() const;
  double Radius() const;
  void MoveHand(int minute);

  const DayMinutes* minutes_ = nullptr;
  int handMinute_ = -1;
  int paintingHour_ = -1;  // last hour painted while the left button is down, -1 when up
};

}  // namespace korvan
