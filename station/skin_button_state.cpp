/*
 * Turns a decoded picture strip into one button's frame size and shape mask, then keeps the flags
 * from which CurrentFrame picks the frame to show. Mouse events run through a hover phase and,
 * after a press on the shape, a tracking phase until the release; the key methods run Space the
 * same way. Each event compares the frame before and after to report whether a redraw is needed.
 */
#include "station/skin_button_state.h"

#include <algorithm>

#include "image/frame_image.h"
#include "station/preferences.h"

namespace korvan {

std::string CutSkinTip(std::string_view text) {
  return CutUtf8(std::string(text), kMaxSkinTipLength);
}

int SkinFrameCount(SkinButtonKind kind) { return kind == SkinButtonKind::kTwoSets ? 11 : 6; }

bool CSkinButtonState::Init(const CFrameImage& strip, SkinButtonKind kind, std::string_view tip,
                            std::string_view alternateTip) {
  // The strip holds the shape frame followed by the state frames side by side: a 660-pixel strip
  // gives a kTwoSets button 11 frames of 60 pixels and a kPlain one 6 frames of 110. Leftover
  // columns from the integer division are never used.
  const int frameWidth = strip.Width() / SkinFrameCount(kind);
  if (strip.Empty() || frameWidth <= 0 || strip.Height() <= 0) return false;
  kind_ = kind;
  frameWidth_ = frameWidth;
  frameHeight_ = strip.Height();
  // An indicator never shows a tip.
  tip_ = kind == SkinButtonKind::kIndicator ? std::string() : CutSkinTip(tip);
  alternateTip_ = kind == SkinButtonKind::kIndicator ? std::string() : CutSkinTip(alternateTip);
  shapeMask_.assign(static_cast<std::size_t>(frameWidth_) * static_cast<std::size_t>(frameHeight_),
                    0);
  // The mask is read from the leftmost frame only; the bounds start inverted so the first dark
  // pixel sets all four edges.
  Bounds bounds{frameWidth_, frameHeight_, 0, 0};
  for (int y = 0; y < frameHeight_; ++y) {
    // Rows are padded, so every row is found through the image's own stride.
    const std::uint8_t* pixel = strip.Row(y);
    std::uint8_t* mask = shapeMask_.data() + static_cast<std::size_t>(y) * frameWidth_;
    for (int x = 0; x < frameWidth_; ++x, pixel += 3) {
      const int mean = (pixel[0] + pixel[1] + pixel[2]) / 3;
      mask[x] = mean < kSkinShapeThreshold ? 1 : 0;
      if (mask[x] == 0) continue;
      bounds.left = std::min(bounds.left, x);
      bounds.top = std::min(bounds.top, y);
      bounds.right = std::max(bounds.right, x + 1);
      bounds.bottom = std::max(bounds.bottom, y + 1);
    }
  }
  // With no dark pixel right stays 0, so the focus ring falls back to the whole frame, while
  // Inside finds nothing to press.
  bounds_ = bounds.right > bounds.left ? bounds : Bounds{0, 0, frameWidth_, frameHeight_};
  return true;
}

int CSkinButtonState::CurrentFrame() const {
  int frame = 1;
  if (inactive_) {
    frame = 5;
  } else if (on_) {
    frame = 4;
  } else if (pressed_) {
    frame = 3;
  } else if (hot_) {
    frame = 2;
  }
  // Example: an inactive kTwoSets button in its alternate set shows frame 5 + 5 = 10, the last
  // frame of an 11-frame strip.
  if (kind_ == SkinButtonKind::kTwoSets && alternate_) frame += 5;
  return frame;
}

bool CSkinButtonState::Inside(int x, int y) const {
  if (x < 0 || y < 0 || x >= frameWidth_ || y >= frameHeight_) return false;
  return shapeMask_[static_cast<std::size_t>(y) * frameWidth_ + static_cast<std::size_t>(x)] != 0;
}

std::string CSkinButtonState::TipText() const {
  const std::string& own = on_ || alternate_ ? alternateTip_ : tip_;
  if (!inactive_) return own;
  if (inactiveHint_.empty()) return {};
  // The button's own tip names it; the hint on a line of its own says what to do first.
  return own.empty() ? inactiveHint_ : own + "\n" + inactiveHint_;
}

void CSkinButtonState::SetInactiveHint(std::string_view hint) {
  inactiveHint_ = kind_ == SkinButtonKind::kIndicator ? std::string() : CutSkinTip(hint);
}

bool CSkinButtonState::SetFlag(bool& field, bool value) {
  // Reports whether the visible frame changed, not whether the flag did: SetOn(true) on an
  // inactive button returns false, as frame 5 wins over 4.
  const int before = CurrentFrame();
  field = value;
  return CurrentFrame() != before;
}

bool CSkinButtonState::SetInactive(bool flag) { return SetFlag(inactive_, flag); }
bool CSkinButtonState::SetOn(bool flag) { return SetFlag(on_, flag); }
bool CSkinButtonState::SetAlternate(bool flag) { return SetFlag(alternate_, flag); }

SkinButtonReaction CSkinButtonState::Hover(bool inside) {
  SkinButtonReaction reaction;
  const int before = CurrentFrame();
  if (!inside) {
    hot_ = false;
    if (tipShown_) reaction.tip = SkinTipAction::kHide;
    tipShown_ = false;
  } else {
    // The tip is asked for once on entering and hidden once on leaving, however many moves come
    // between.
    if (!tipShown_) {
      reaction.tip = SkinTipAction::kShow;
      tipShown_ = true;
    }
    if (kind_ != SkinButtonKind::kIndicator && !on_ && !inactive_) hot_ = true;
  }
  reaction.redraw = CurrentFrame() != before;
  return reaction;
}

SkinButtonReaction CSkinButtonState::Track(bool inside) {
  const int before = CurrentFrame();
  // Hot and pressed both follow the pointer, so dragging off a held button shows frame 1 and back
  // on shows frame 3 again.
  hot_ = inside;
  pressed_ = inside;
  SkinButtonReaction reaction;
  reaction.redraw = CurrentFrame() != before;
  return reaction;
}

SkinButtonReaction CSkinButtonState::Move(int x, int y) {
  return tracking_ ? Track(Inside(x, y)) : Hover(Inside(x, y));
}

SkinButtonReaction CSkinButtonState::Leave() {
  // While the button is held the pointer is tracked by Move until the release.
  return tracking_ ? SkinButtonReaction{} : Hover(false);
}

SkinButtonReaction CSkinButtonState::Press(int x, int y) {
  if (!Inside(x, y) || inactive_ || kind_ == SkinButtonKind::kIndicator) return {};
  tracking_ = true;
  return Track(true);
}

SkinButtonReaction CSkinButtonState::Release(int x, int y) {
  tracking_ = false;
  SkinButtonReaction reaction;
  const int before = CurrentFrame();
  if (Inside(x, y)) {
    reaction.tip = SkinTipAction::kShow;
    tipShown_ = true;
    // An inactive button or an indicator still gets its tip on release but neither fires nor asks
    // for a redraw.
    if (inactive_ || kind_ == SkinButtonKind::kIndicator) return reaction;
    // A drag that went out and came back in has pressed_ set again by Track, so it still fires; a
    // release with no press on the button does not.
    if (pressed_) {
      hot_ = false;
      pressed_ = false;
      reaction.fire = true;
    }
  } else {
    hot_ = false;
    pressed_ = false;
    reaction.tip = SkinTipAction::kHide;
    tipShown_ = false;
  }
  reaction.redraw = CurrentFrame() != before;
  return reaction;
}

SkinButtonReaction CSkinButtonState::KeyDown() {
  // A second KeyDown before KeyUp is ignored, so holding Space fires only once.
  if (!Activatable() || keyHeld_) return {};
  keyHeld_ = true;
  return Track(true);
}

SkinButtonReaction CSkinButtonState::KeyUp() {
  if (!keyHeld_) return {};
  keyHeld_ = false;
  SkinButtonReaction reaction = Track(false);
  // Fires only when the button is still activatable at release: one made inactive while Space was
  // held does not fire.
  reaction.fire = Activatable();
  return reaction;
}

SkinButtonReaction CSkinButtonState::KeyCancel() {
  if (!keyHeld_) return {};
  keyHeld_ = false;
  return Track(false);
}

}  // namespace korvan
