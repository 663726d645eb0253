#pragma once
// The mouse drag of the mask editor, apart from any window toolkit: which button drags, where it
// started, where the pointer is now and when the button went down. A drag held longer than
// kMinimumDragMs writes its rectangle into the mask when the button goes up; a shorter click
// changes nothing, so a careless click never wipes out an area.
#include <cstdint>

#include "detect/region_mask.h"

namespace korvan {

enum class MaskDragButton { kNone, kLeft, kRight };

struct MaskPoint {
  int x = 0;
  int y = 0;
};

// Pixel rectangle with the right column and bottom row excluded.
struct MaskRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const MaskRect&, const MaskRect&) = default;
};

class CMaskDrag {
 public:
  static constexpr std::int64_t kMinimumDragMs = 200;

  // Starts a drag of `button` at `point` (image pixels) at `timeMs`. Ignored (false) while a drag
  // is active: one button drags at a time.
  bool Press(MaskDragButton button, MaskPoint point, std::int64_t timeMs);
  // Records the pointer position of an active drag.
  void Move(MaskPoint point);
  // Ends the drag of `button`: when it was held longer than kMinimumDragMs, its rectangle in
  // `mask` becomes ignored (left) or watched (right). True when the mask was written. The release
  // of a button that is not dragging does nothing.
  bool Release(MaskDragButton button, std::int64_t timeMs, CRegionMask& mask);
  // Drops an active drag without touching the mask.
  void Cancel() { button_ = MaskDragButton::kNone; }

  bool Active() const { return button_ != MaskDragButton::kNone; }
  MaskDragButton Button() const { return button_; }

  // The rectangle between the start and the current point in a width x height image: both points
  // clamped into the image, the far row and column left out. This is exactly what Release writes.
  MaskRect PendingRect(int width, int height) const;

 private:
  MaskDragButton button_ = MaskDragButton::kNone;
  MaskPoint start_;
  MaskPoint current_;
  std::int64_t pressMs_ = 0;
};

}  // namespace korvan
