#pragma once
// The picture the live view shows, handed from the processing thread to the user interface:
// the newest frame with the ignored regions tinted and whether motion is held. At most one
// picture waits; while the view has not taken it, frames are not converted for it, so the view
// is fed at the pace it paints and a busy user interface never slows detection down.
#include <atomic>
#include <functional>
#include <mutex>

#include "image/camera_frame.h"
#include "image/frame_image.h"

namespace korvan {

class CRegionMask;

class CLiveFrame {
 public:
  // Called on the processing thread when a picture starts waiting; it must only schedule the
  // painting on the user interface's thread.
  using Notify = std::function<void()>;
  using Paint = std::function<void(const CFrameImage& picture, bool motion)>;

  void SetNotify(Notify notify);

  // True when no picture waits, so the next frame would be taken.
  bool Wanted() const { return !waiting_.load(std::memory_order_acquire); }
  // Processing thread: turns `frame` into blue-green-red when Wanted, blanks the blue of every
  // pixel whose point (x / scale, y / scale) in `mask` is ignored, and notifies. False when
  // nothing was taken.
  bool Offer(const CCameraFrame& frame, const CRegionMask& mask, int scale, bool motion);
  // User interface: paints the waiting picture, if any, and lets the next frame in. False when
  // no picture was waiting.
  bool Take(const Paint& paint);

 private:
  std::mutex mutex_;
  CFrameImage picture_;
  bool motion_ = false;
  std::atomic<bool> waiting_{false};
  Notify notify_;
};

// Blanks the blue byte of the frame's pixels whose reduced point lies in an ignored region.
void TintIgnoredRegions(CFrameImage& frame, const CRegionMask& mask, int scale);

}  // namespace korvan
