/*
 * Fills the contents rectangle with the stored colour and ends that painter before
 * QFrame::paintEvent draws the one-pixel box over it. SetColour stores the colour and schedules a
 * repaint.
 */
#include "image/dialogs/colour_swatch.h"

#include <QPainter>

namespace korvan {

CColourSwatch::CColourSwatch(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setLineWidth(1);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CColourSwatch::SetColour(const QColor& colour) {
  colour_ = colour;
  update();
}

void CColourSwatch::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(contentsRect(), colour_);
  }
  QFrame::paintEvent(event);
}

}  // namespace korvan
