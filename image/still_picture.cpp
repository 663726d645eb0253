#include "image/still_picture.h"

#include "image/frame_jpeg.h"

namespace korvan {

bool CStillPicture::Allocate(int width, int height) {
  std::lock_guard guard(lock_);
  newForJpeg_ = newForWeb_ = false;
  return image_.Allocate(width, height);
}

void CStillPicture::SetStamp(Stamp stamp) {
  std::lock_guard guard(lock_);
  stamp_ = std::move(stamp);
}

bool CStillPicture::Offer(CFrameImage& frame, std::chrono::milliseconds wait) {
  std::unique_lock guard(lock_, wait);
  if (!guard.owns_lock() || image_.Empty() || !image_.SwapPixels(frame)) return false;
  newForJpeg_ = newForWeb_ = true;
  return true;
}

bool CStillPicture::HasNew(StillConsumer consumer) {
  std::lock_guard guard(lock_);
  if (consumer == StillConsumer::kEvent) return !image_.Empty();
  return consumer == StillConsumer::kJpeg ? newForJpeg_ : newForWeb_;
}

bool CStillPicture::CopyOut(CFrameImage& copy, StillConsumer consumer, bool onlyIfNew) {
  std::lock_guard guard(lock_);
  bool untracked = true;
  bool& fresh = consumer == StillConsumer::kJpeg  ? newForJpeg_
                : consumer == StillConsumer::kWeb ? newForWeb_
                                                  : untracked;
  if (image_.Empty() || (onlyIfNew && !fresh)) return false;
  if (copy.Width() != image_.Width() || copy.Height() != image_.Height()) {
    if (!copy.Allocate(image_.Width(), image_.Height())) return false;
  }
  copy.CopyPixelsFrom(image_);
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
