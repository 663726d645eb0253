#include "station/qt/skin_button.h"

#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {

CSkinButton::CSkinButton(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

bool CSkinButton::Create(const std::string& pictureFile, int commandId, SkinButtonKind kind,
                         const std::string& tip, const std::string& alternateTip, int x, int y) {
  CFrameImage strip;
  if (!DecodeJpegFile(pictureFile, strip)) return false;
  CSkinButtonState state;
  if (!state.Init(strip, kind, tip, alternateTip)) return false;
  const QImage image(strip.Pixels(), strip.Width(), strip.Height(), strip.Stride(),
                     QImage::Format_BGR888);
  frames_ = QPixmap::fromImage(image.copy());
  state_ = std::move(state);
  commandId_ = commandId;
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
  if (composedByParent_ || frames_.isNull()) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, frames_,
                     state_.FrameOffset(), 0, state_.FrameWidth(), state_.FrameHeight());
}

bool CSkinButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::string& text = state_.TipText();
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
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  Apply(state_.Press(at.x(), at.y()));
}

void CSkinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const SkinButtonReaction reaction = state_.Release(at.x(), at.y());
  Apply(reaction);
  if (reaction.fire) Q_EMIT clicked(commandId_);
}

void CSkinButton::leaveEvent(QEvent*) { Apply(state_.Leave()); }

void CSkinButton::Apply(const SkinButtonReaction& reaction) {
  if (reaction.redraw) update();
  // The tip itself comes with Qt's tool tip event while the pointer rests on the active area.
  if (reaction.tip == SkinTipAction::kHide) QToolTip::hideText();
}

}  // namespace korvan
