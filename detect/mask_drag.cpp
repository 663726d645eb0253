/*
 * Tracks one mouse drag over the region mask. Press records button, start and time, and Move
 * updates the current point. Release ends the drag and, only when it lasted long enough and the
 * mask has pixels, fills the clamped rectangle.
 */
#include "detect/mask_drag.h"

#include <algorithm>

namespace korvan {

bool CMaskDrag::Press(MaskDragButton button, MaskPoint point, std::int64_t timeMs) {
  if (Active() || button == MaskDragButton::kNone) return false;
  button_ = button;
  start_ = point;
  current_ = point;
  pressMs_ = timeMs;
  return true;
}

void CMaskDrag::Move(MaskPoint point) {
  if (Active()) current_ = point;
}

bool CMaskDrag::Release(MaskDragButton button, std::int64_t timeMs, CRegionMask& mask) {
  if (!Active() || button != button_) return false;
  // The drag ends even when nothing is written, so a short click still frees the button.
  button_ = MaskDragButton::kNone;
  if (timeMs - pressMs_ <= kMinimumDragMs || mask.Empty()) return false;
  const MaskRect rect = PendingRect(mask.Width(), mask.Height());
  const std::uint8_t value = button == MaskDragButton::kLeft ? kMaskIgnored : kMaskWatched;
  mask.FillRect(rect.left, rect.top, rect.right, rect.bottom, value);
  return true;
}

MaskRect CMaskDrag::PendingRect(int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  const int x0 = std::clamp(start_.x, 0, width - 1);
  const int x1 = std::clamp(current_.x, 0, width - 1);
  const int y0 = std::clamp(start_.y, 0, height - 1);
  const int y1 = std::clamp(current_.y, 0, height - 1);
  // In a 10x10 image, a drag from (5,5) to (2,12) gives left 2, top 5, right 5, bottom 9.
  // Identical points give an empty rectangle.
  return MaskRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

}  // namespace korvan
