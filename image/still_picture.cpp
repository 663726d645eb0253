#include "image/still_picture.h"

#include "image/frame_cache.h"

namespace korvan {

bool CStillPicture::Allocate(int width, int height) {
  bool allocated = false;
  {
    std::lock_guard guard(lock_);
    ++taken_;  // the picture held before is gone
    allocated = image_.Allocate(width, height);
  }
  if (cache_ != nullptr) cache_->Clear();
  return allocated;
}

bool CStillPicture::Offer(CFrameImage& frame, std::chrono::milliseconds wait) {
  std::uint64_t taken = 0;
  {
    std::unique_lock guard(lock_, wait);
    if (!guard.owns_lock() || image_.Empty() || !image_.SwapPixels(frame)) return false;
    taken = ++taken_;
  }
  // Outside the lock: the cache's consumers take it to copy the frame out.
  if (cache_ != nullptr) {
    cache_->Publish([this, taken](CFrameImage& copy) { return CopyTaken(taken, copy); });
  }
  return true;
}

bool CStillPicture::CopyTaken(std::uint64_t taken, CFrameImage& copy) {
  std::lock_guard guard(lock_);
  if (taken != taken_ || image_.Empty()) return false;
  if (copy.Width() != image_.Width() || copy.Height() != image_.Height()) {
    if (!copy.Allocate(image_.Width(), image_.Height())) return false;
  }
  return copy.CopyPixelsFrom(image_);
}

}  // namespace korvan
