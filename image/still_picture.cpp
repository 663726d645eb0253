#include "image/still_picture.h"

#include <utility>

#include "image/frame_jpeg.h"

namespace korvan {

bool CStillPicture::Allocate(int width, int height) {
  std::lock_guard guard(lock_);
  newForJpeg_ = newForWeb_ = false;
  frame_.reset();
  const bool usable = PictureSizeUsable(width, height);
  width_ = usable ? width : 0;
  height_ = usable ? height : 0;
  return usable;
}

void CStillPicture::SetStamp(Stamp stamp) {
  std::lock_guard guard(lock_);
  stamp_ = std::move(stamp);
}

bool CStillPicture::Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait) {
  if (frame == nullptr || frame->Width() != width_ || frame->Height() != height_) return false;
  std::unique_lock guard(lock_, wait);
  if (!guard.owns_lock() || width_ == 0) return false;
  frame_ = std::move(frame);
  newForJpeg_ = newForWeb_ = true;
  return true;
}

bool CStillPicture::HasNew(StillConsumer consumer) {
  std::lock_guard guard(lock_);
  if (consumer == StillConsumer::kEvent) return width_ > 0;
  return consumer == StillConsumer::kJpeg ? newForJpeg_ : newForWeb_;
}

bool CStillPicture::CopyOut(CFrameImage& copy, StillConsumer consumer, bool onlyIfNew) {
  std::lock_guard guard(lock_);
  bool untracked = true;
  bool& fresh = consumer == StillConsumer::kJpeg  ? newForJpeg_
                : consumer == StillConsumer::kWeb ? newForWeb_
                                                  : untracked;
  if (width_ == 0 || (onlyIfNew && !fresh)) return false;
  if (frame_ != nullptr) {
    if (!ConvertToBgr(*frame_, copy)) return false;
  } else if (!copy.Allocate(width_, height_)) {  // black until the first frame
    return false;
  }
  fresh = false;
  return true;
}

bool CStillPicture::SaveStillImage(const std::string& path, int quality, std::string* error,
                                   StillConsumer consumer) {
  CFrameImage copy;
  Stamp stamp;
  {
    std::lock_guard guard(lock_);
    stamp = stamp_;
  }
  if (!CopyOut(copy, consumer)) {
    if (error != nullptr) *error = "no picture to save";
    return false;
  }
  if (stamp) stamp(copy);
  return EncodeToFile(copy, path, quality, error);
}

}  // namespace korvan
