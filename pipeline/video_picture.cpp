#include "pipeline/video_picture.h"

#include <utility>

namespace korvan {

bool CVideoPicture::Allocate(int width, int height) {
  std::lock_guard guard(lock_);
  new_ = false;
  frame_.reset();
  const bool usable = PictureSizeUsable(width, height);
  width_ = usable ? width : 0;
  height_ = usable ? height : 0;
  return usable;
}

bool CVideoPicture::Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait) {
  if (frame == nullptr || frame->Width() != width_ || frame->Height() != height_) return false;
  std::unique_lock lock(lock_, wait);
  if (!lock.owns_lock()) return false;
  // The older frame is let go of here, under the lock, which is cheap: the pool takes it back.
  frame_ = std::move(frame);
  new_ = true;
  return true;
}

bool CVideoPicture::CopyNewest(CFrameImage& copy) {
  std::lock_guard guard(lock_);
  if (!new_ || frame_ == nullptr) return false;
  return ConvertToBgr(*frame_, copy);
}

}  // namespace korvan
