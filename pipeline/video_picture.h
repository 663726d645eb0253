#pragma once
// The copy of the newest frame that the video log records from. The processing thread offers
// every frame but waits at most a few milliseconds for the lock; the video log reads the picture
// under the same lock on its own clock.
#include <chrono>
#include <mutex>

#include "image/frame_image.h"

namespace korvan {

class CVideoPicture {
 public:
  static constexpr std::chrono::milliseconds kOfferWait{5};

  // Makes an empty picture of the frame size and clears the new flag.
  bool Allocate(int width, int height);
  // Copies `frame` when the lock can be had within `wait` and the sizes match, and sets the new
  // flag; false when the frame was not taken.
  bool Offer(const CFrameImage& frame, std::chrono::milliseconds wait = kOfferWait);

  // For the video log: hold Lock() while reading Image() or the flag.
  std::timed_mutex& Lock() { return lock_; }
  const CFrameImage& Image() const { return image_; }
  // Set with every copy; the video log records on its own clock and never clears it.
  bool IsNew() const { return new_; }

 private:
  std::timed_mutex lock_;
  CFrameImage image_;
  bool new_ = false;
};

}  // namespace korvan
