#include "pipeline/video_picture.h"

namespace korvan {

bool CVideoPicture::Allocate(int width, int height) {
  std::lock_guard guard(lock_);
  new_ = false;
  return image_.Allocate(width, height);
}

bool CVideoPicture::Offer(const CFrameImage& frame, std::chrono::milliseconds wait) {
  std::unique_lock lock(lock_, wait);
  if (!lock.owns_lock()) return false;
  if (!image_.CopyPixelsFrom(frame)) return false;
  new_ = true;
  return true;
}

}  // namespace korvan
