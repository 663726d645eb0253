#include "image/still_picture.h"

#include <utility>

#include "image/frame_cache.h"
#include "image/frame_image.h"

namespace korvan {

bool CStillPicture::Allocate(int width, int height) {
  bool usable = false;
  {
    std::lock_guard guard(lock_);
    usable = PictureSizeUsable(width, height);
    width_ = usable ? width : 0;
    height_ = usable ? height : 0;
  }
  if (cache_ != nullptr) cache_->Clear();
  return usable;
}

bool CStillPicture::Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait) {
  if (frame == nullptr || frame->Empty()) return false;
  {
    std::unique_lock guard(lock_, wait);
    if (!guard.owns_lock() || width_ == 0 || frame->Width() != width_ || frame->Height() != height_) return false;
  }
  // Outside the lock: the cache never waits on the pipeline, nor the pipeline on the cache's
  // consumers.
  if (cache_ != nullptr) cache_->Publish(std::move(frame));
  return true;
}

}  // namespace korvan
