#pragma once
// One picture button of the skin: shows the frame of its strip that fits its state, reacts only
// inside its active area and emits its command id when clicked.
#include <QPixmap>
#include <QWidget>
#include <string>

#include "station/skin_button_state.h"

class QPainter;

namespace korvan {

class CSkinButton final : public QWidget {
  Q_OBJECT

 public:
  explicit CSkinButton(QWidget* parent = nullptr);

  // Loads the strip and places the button at (x, y) (a coordinate of -1 keeps the place and
  // only sets the size). False, and nothing changed, when the picture cannot be read or is too
  // narrow for its frames.
  bool Create(const std::string& pictureFile, int commandId, SkinButtonKind kind,
              const std::string& tip, const std::string& alternateTip, int x, int y);

  // An inactive button leaves the Tab order (and gives its focus on to the next button).
  void SetInactive(bool flag);
  void SetOn(bool flag);
  void SetAlternate(bool flag);
  // Why the button is inactive, added to its tip while it is; "" for no tip then.
  void SetInactiveHint(const std::string& hint) { state_.SetInactiveHint(hint); }

  // Draws the current frame at the button's place in its parent.
  void DrawInto(QPainter& painter) const;

  // The parent paints the buttons itself (in one pass with its background); the button then
  // only asks the parent to repaint its area.
  void SetComposedByParent(bool composed) { composedByParent_ = composed; }

  int CommandId() const { return commandId_; }
  // Pixels the parent's focus ring reaches beyond the button's frame.
  static constexpr int kFocusRingMargin = 6;
  const CSkinButtonState& State() const { return state_; }

 Q_SIGNALS:
  void clicked(int commandId);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Apply(const SkinButtonReaction& reaction);
  void UpdateFocusPolicy();
  // Repaints the button's place, with the room of the focus ring the parent draws around it.
  void Redraw();

  CSkinButtonState state_;
  QPixmap frames_;
  int commandId_ = 0;
  bool composedByParent_ = false;
};

}  // namespace korvan
