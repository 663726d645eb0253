/*
 * Puts a skin button on screen. CSkinButtonState decides the frame, the tip, the hit test and when
 * a click fires. This widget feeds it mouse, key and focus events, applies the reaction it returns
 * (repaint, hide the tip) and emits clicked with the command id when the reaction fires. All
 * frames sit side by side in one pixmap, and FrameOffset picks the slice to draw. The button
 * paints itself, or, when its parent composes it, is drawn only through DrawInto during the
 * parent's pass.
 */
#include "station/qt/skin_button.h"

#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {

CSkinButton::CSkinButton(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  // Tab reaches the buttons, a mouse click does not move the focus (the ring stays where the
  // keyboard left it).
  setFocusPolicy(Qt::TabFocus);
}

bool CSkinButton::Create(const std::string& pictureFile, int commandId, SkinButtonKind kind,
                         const std::string& tip, const std::string& alternateTip, int x, int y) {
  CFrameImage strip;
  // The strip and the state are built in locals and taken over only once both succeed, so a failed
  // Create leaves the button unchanged.
  if (!DecodeJpegFile(pictureFile, strip)) return false;
  CSkinButtonState state;
  if (!state.Init(strip, kind, tip, alternateTip)) return false;
  const QImage image(strip.Pixels(), strip.Width(), strip.Height(), strip.Stride(),
                     QImage::Format_BGR888);
  // The QImage only wraps the strip's pixels; the copy gives the pixmap data that outlives the
  // local strip.
  frames_ = QPixmap::fromImage(image.copy());
  state_ = std::move(state);
  commandId_ = commandId;
  UpdateFocusPolicy();
  // Either coordinate at -1 keeps the place: (-1, 40) only resizes.
  if (x == kSkinKeepPosition || y == kSkinKeepPosition) {
    resize(state_.FrameWidth(), state_.FrameHeight());
  } else {
    setGeometry(x, y, state_.FrameWidth(), state_.FrameHeight());
  }
  update();
  return true;
}

void CSkinButton::SetInactive(bool flag) {
  if (state_.SetInactive(flag)) update();
  UpdateFocusPolicy();
}

void CSkinButton::UpdateFocusPolicy() {
  if (state_.Activatable()) {
    setFocusPolicy(Qt::TabFocus);
    return;
  }
  // Becoming unable to act cancels any key press held on it, so a Space held down cannot fire
  // later.
  Apply(state_.KeyCancel());
  setFocusPolicy(Qt::NoFocus);
  // The focus moves on to the next button that can act; none left, it leaves the buttons.
  if (hasFocus() && (!focusNextPrevChild(true) || hasFocus())) clearFocus();
}

void CSkinButton::Redraw() {
  update();
  if (QWidget* parent = parentWidget()) {
    const int m = kFocusRingMargin;
    // The ring lies outside the button's frame: a 40 × 20 button at (10, 10) asks the parent to
    // repaint (4, 4) with size 52 × 32.
    parent->update(geometry().adjusted(-m, -m, m, m));
  }
}

void CSkinButton::SetOn(bool flag) {
  if (state_.SetOn(flag)) update();
}

void CSkinButton::SetAlternate(bool flag) {
  if (state_.SetAlternate(flag)) update();
}

void CSkinButton::DrawInto(QPainter& painter) const {
  if (frames_.isNull()) return;
  painter.drawPixmap(pos(), frames_,
                     QRect(state_.FrameOffset(), 0, state_.FrameWidth(), state_.FrameHeight()));
}

void CSkinButton::paintEvent(QPaintEvent*) {
  // When composed, the parent draws the frame through DrawInto; painting here as well would draw
  // it twice.
  if (composedByParent_ || frames_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, frames_,
                     state_.FrameOffset(), 0, state_.FrameWidth(), state_.FrameHeight());
}

bool CSkinButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string& text = state_.TipText();
    // A tip shows only while it is enabled, the pointer is inside the active area and there is
    // text; otherwise any shown tip is hidden. The event counts as handled either way.
    if (state_.TipShown() && state_.Inside(help->pos().x(), help->pos().y()) && !text.empty()) {
      QToolTip::showText(help->globalPos(), QString::fromStdString(text), this);
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Apply(state_.Move(at.x(), at.y()));
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  // Only the left button presses or clicks.
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  Apply(state_.Press(at.x(), at.y()));
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const SkinButtonReaction reaction = state_.Release(at.x(), at.y());
  Apply(reaction);
  // The click is emitted only when the state reports that this release completes one.
  if (reaction.fire) Q_EMIT clicked(commandId_);
}

void CSkinButton::leaveEvent(QEvent*) { Apply(state_.Leave()); }

void CSkinButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
      // Space works like the mouse button: the press only arms the button, and the release fires
      // it; auto-repeat is ignored while the key is held.
      if (!event->isAutoRepeat()) Apply(state_.KeyDown());
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Return and Enter fire at once on the press, and only while the button can act.
      if (!event->isAutoRepeat() && state_.Activatable()) Q_EMIT clicked(commandId_);
      return;
    default:
      // F1 and the rest go on to the window.
      event->ignore();
  }
}

void CSkinButton::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
    event->ignore();
    return;
  }
  const SkinButtonReaction reaction = state_.KeyUp();
  Apply(reaction);
  if (reaction.fire) Q_EMIT clicked(commandId_);
}

void CSkinButton::focusInEvent(QFocusEvent*) { Redraw(); }

void CSkinButton::focusOutEvent(QFocusEvent*) {
  // Losing the focus cancels a Space press, so its release elsewhere fires nothing.
  Apply(state_.KeyCancel());
  Redraw();
}

void CSkinButton::Apply(const SkinButtonReaction& reaction) {
  if (reaction.redraw) update();
  // The tip itself comes with Qt's tool tip event while the pointer rests on the active area.
  if (reaction.tip == SkinTipAction::kHide) QToolTip::hideText();
}

}  // namespace korvan
