#pragma once
// Two-thumb slider: a range between two arrow buttons that the user drags by either arrow or by
// the bar between them, or moves with the arrow keys. It can also show a second, reference range
// as a highlighted band under the bar. Every change is reported as RangeChanged(part) and as the
// in-process message kRangeChangedMessageName (wParam = part, lParam = control id), where part is
// kLeftChanged, kRightChanged or kBothChanged.
#include <QWidget>
#include <utility>

#include "platform/message_bus.h"

class QPainter;

namespace korvan {

inline constexpr const char* kRangeChangedMessageName =
    "RANGE_CHANGED{2E7439A4-12DB-42a2-BB95-3462B3EC39CE}CRangeSlider";

// The number of kRangeChangedMessageName on the process's message bus.
MessageId RangeChangedMessage();

class CRangeSlider : public QWidget {
  Q_OBJECT

 public:
  enum Part { kLeftChanged = 0, kRightChanged = 1, kBothChanged = 2 };

  // A control id above 0 also becomes the object name "ctl<id>".
  explicit CRangeSlider(int controlId = 0, QWidget* parent = nullptr);

  // The whole scale, in either order.
  void SetMinMax(double a, double b);
  // The selected range; moved into the scale (with notifications) when it lies outside.
  void SetRange(double left, double right);
  // The reference range, cut to the scale.
  void SetVisualMinMax(double a, double b);
  void SetVisualMode(bool on);
  // Orientation and direction; set them before the values.
  void SetHorizontal(bool horizontal);
  void SetInverted(bool inverted) { inverted_ = inverted; }

  std::pair<double, double> GetRange() const;
  std::pair<double, double> GetMinMax() const;
  std::pair<double, double> GetVisualMinMax() const;
  bool VisualMode() const { return visualMode_; }
  bool IsHorizontal() const { return horizontal_; }
  bool IsDragging() const { return dragging_; }
  int ControlId() const { return controlId_; }

  // Pixel geometry along the track for the current size: width of each arrow button, length of
  // the track, and the offset of a value (in the caller's terms) from the start of the track.
  int ArrowWidth() const;
  int TrackLength() const;
  int OffsetOf(double value) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 Q_SIGNALS:
  void RangeChanged(int part);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  enum DragPart { kDragLeft = 0, kDragRight = 1, kDragBar = 2 };

  // Length of the control along the track and across it.
  int Length() const;
  int Thickness() const;
  // Offset of a stored (possibly negated) value from the start of the track.
  int StoredOffset(double stored) const;
  // Value change per pixel of the track; 0 when the scale or the track has no extent.
  double Step() const;
  // Rectangle of a part given along and across the track, in widget coordinates.
  QRect PartRect(int along, int alongLength, int across, int acrossLength) const;
  QRect LeftArrowRect() const;
  QRect RightArrowRect() const;
  QRect BarRect() const;

  void Normalise();
  void ClampVisual();
  void Notify(int part);
  void DrawArrowButton(QPainter& painter, const QRect& rect, bool pointsForward) const;

  int controlId_ = 0;
  double min_ = 0;
  double max_ = 1;
  double left_ = 0;
  double right_ = 1;
  double visualMin_ = 0;
  double visualMax_ = 0;
  bool horizontal_ = true;
  bool visualMode_ = false;
  bool inverted_ = false;
  bool dragging_ = false;
  DragPart dragPart_ = kDragLeft;
};

}  // namespace korvan
