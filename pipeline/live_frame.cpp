/*
 * Hands the processing thread's newest frame to the live view one picture at a time. Offer
 * converts and tints into picture_ under the mutex, marks it waiting and then calls the notify,
 * while Take paints it under the same mutex and clears the mark, letting Wanted accept the next
 * frame.
 */
#include "pipeline/live_frame.h"

#include <algorithm>

#include "detect/region_mask.h"

namespace korvan {

void TintIgnoredRegions(CFrameImage& frame, const CRegionMask& mask, int scale) {
  if (frame.Empty() || mask.Empty() || scale < 1) return;
  // Only the overlap is tinted: with scale 2, a 160 x 120 mask covers 320 x 240 pixels, each mask
  // point a 2 x 2 block, and pixels beyond are left as they are.
  const int height = std::min(frame.Height(), mask.Height() * scale);
  const int width = std::min(frame.Width(), mask.Width() * scale);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* maskRow = mask.Row(y / scale);
    std::uint8_t* pixel = frame.Row(y);
    for (int x = 0; x < width; ++x, pixel += 3) {
      if (maskRow[x / scale] != 0) pixel[0] = 0;
    }
  }
}

void CLiveFrame::SetNotify(Notify notify) {
  std::lock_guard guard(mutex_);
  notify_ = std::move(notify);
}

bool CLiveFrame::Offer(const CCameraFrame& frame, const CRegionMask& mask, int scale, bool motion) {
  if (!Wanted() || frame.Empty()) return false;
  // The notify is copied under the lock and called after it is released, so a notify that calls
  // Take at once does not block on the mutex.
  Notify notify;
  {
    std::lock_guard guard(mutex_);
    if (!ConvertToBgr(frame, picture_)) return false;
    TintIgnoredRegions(picture_, mask, scale);
    motion_ = motion;
    waiting_.store(true, std::memory_order_release);
    notify = notify_;
  }
  if (notify) notify();
  return true;
}

bool CLiveFrame::Take(const Paint& paint) {
  std::lock_guard guard(mutex_);
  if (!waiting_.load(std::memory_order_acquire)) return false;
  // Paint runs under the lock, so an Offer waits until painting ends.
  paint(picture_, motion_);
  waiting_.store(false, std::memory_order_release);
  return true;
}

}  // namespace korvan
