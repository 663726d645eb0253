#pragma once
// The picture area of the mask editor: the dimmed grey camera image with the ignored area tinted
// over it. The left button drags a rectangle to ignore, the right button one to watch again; a
// left double-click clears the whole mask and a right double-click inverts it. Small detection
// images are shown enlarged by a whole factor so that every pixel stays easy to hit.
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "detect/mask_drag.h"
#include "detect/region_mask.h"
#include "image/grey_view.h"

namespace korvan {

class CMaskCanvas : public QWidget {
  Q_OBJECT

 public:
  // Shows `mask` (edited in place) over the grey picture `grey` (black where it has no pixels);
  // the picture is copied, so it need not outlive the call. `available` is the room the canvas
  // may take on screen.
  CMaskCanvas(CRegionMask& mask, const GreyView& grey, QSize available, QWidget* parent = nullptr);

  // Size on screen of a width x height image: enlarged by the largest whole factor that keeps it
  // within 640 x 480, or shrunk to fit `available` when even the image itself is larger.
  static QSize DisplaySize(QSize image, QSize available);

  // Image pixel under a point of the canvas (not clamped: the pointer may leave the canvas while
  // a button is held).
  MaskPoint ToImage(QPointF position) const;
  // Canvas rectangle covering image pixels `rect`.
  QRect ToCanvas(const MaskRect& rect) const;

  const CMaskDrag& Drag() const { return drag_; }
  QSize sizeHint() const override { return displaySize_; }

 Q_SIGNALS:
  void MaskChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void RebuildOverlay();

  CRegionMask& mask_;
  QImage backdrop_;  // grey image dimmed to 90 %
  QImage overlay_;   // tint where the mask is set, transparent elsewhere
  QSize displaySize_;
  CMaskDrag drag_;
};

}  // namespace korvan
