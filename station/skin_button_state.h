#pragma once
// The behaviour of one skin button without any toolkit: which frame of its picture strip shows,
// where its active area is, and how pointer and button events change its state. The toolkit
// widget feeds pointer events in and acts on what comes back (redraw, tip, command).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "station/skin_layout.h"

namespace korvan {

class CFrameImage;

// Tips are cut to this many characters (a translation may be longer).
inline constexpr std::size_t kMaxSkinTipLength = 39;

// `text` cut to kMaxSkinTipLength UTF-8 characters.
std::string CutSkinTip(std::string_view text);

// Frames in the strip: 6 (shape + one set) or 11 (shape + two sets).
int SkinFrameCount(SkinButtonKind kind);

// Shape frames are dark (mean of blue, green and red below this) inside the active area.
inline constexpr int kSkinShapeThreshold = 20;

enum class SkinTipAction { kNone, kShow, kHide };

// What an event asks the widget to do.
struct SkinButtonReaction {
  bool redraw = false;  // the current frame may have changed
  SkinTipAction tip = SkinTipAction::kNone;
  bool fire = false;  // post the button's command
};

class CSkinButtonState {
 public:
  // Takes the frame size and the active area from a decoded strip; false (and nothing changed)
  // when the picture is too narrow for the kind's frames.
  bool Init(const CFrameImage& strip, SkinButtonKind kind, std::string_view tip,
            std::string_view alternateTip);

  SkinButtonKind Kind() const { return kind_; }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  // Left edge of the current frame in the strip.
  int FrameOffset() const { return CurrentFrame() * frameWidth_; }

  // Frame shown now: inactive 5, on 4, pressed 3, hot 2, else 1; +5 in the alternate set.
  int CurrentFrame() const;

  // True when (x, y), relative to the button's top-left corner, is in the active area.
  bool Inside(int x, int y) const;
  // The smallest rectangle holding the active area, relative to the button: where a focus ring
  // goes round the button's visible shape. The whole frame for a button without active pixels.
  struct Bounds {
    int left = 0;
    int top = 0;
    int right = 0;   // one past the last column
    int bottom = 0;  // one past the last row
  };
  const Bounds& ActiveBounds() const { return bounds_; }

  bool Hot() const { return hot_; }
  bool Pressed() const { return pressed_; }
  bool On() const { return on_; }
  bool Inactive() const { return inactive_; }
  bool Alternate() const { return alternate_; }
  bool Tracking() const { return tracking_; }
  bool TipShown() const { return tipShown_; }

  // The tip for the present state: while inactive the button's tip with the hint below it (none
  // without a hint), the alternate tip while on or in the alternate set, otherwise the normal one.
  std::string TipText() const;
  // Why the button is inactive, shown in its tip while it is ("" for no tip). An indicator
  // never shows a tip.
  void SetInactiveHint(std::string_view hint);

  // Whether a click or a key would fire the command now.
  bool Activatable() const { return !inactive_ && kind_ != SkinButtonKind::kIndicator; }

  // Each returns true when the current frame changed.
  bool SetInactive(bool flag);
  bool SetOn(bool flag);
  bool SetAlternate(bool flag);

  // Pointer moved to (x, y) or left the button.
  SkinButtonReaction Move(int x, int y);
  SkinButtonReaction Leave();
  SkinButtonReaction Press(int x, int y);
  SkinButtonReaction Release(int x, int y);

  // The keyboard: Space held down shows the button pressed and fires when it comes up, as a
  // mouse click does; losing the focus meanwhile cancels it.
  SkinButtonReaction KeyDown();
  SkinButtonReaction KeyUp();
  SkinButtonReaction KeyCancel();

 private:
  SkinButtonReaction Hover(bool inside);
  SkinButtonReaction Track(bool inside);
  bool SetFlag(bool& field, bool value);

  SkinButtonKind kind_ = SkinButtonKind::kPlain;
  std::string tip_;
  std::string alternateTip_;
  std::string inactiveHint_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::vector<std::uint8_t> shapeMask_;
  Bounds bounds_;
  bool hot_ = false;
  bool pressed_ = false;
  bool on_ = false;
  bool inactive_ = false;
  bool alternate_ = false;
  bool tracking_ = false;  // the left button went down on the button and is still down
  bool tipShown_ = false;
  bool keyHeld_ = false;   // Space went down on the button and is still down
};

}  // namespace korvan
