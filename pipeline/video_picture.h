#pragma once
// The newest frame as the video log records it. The processing thread offers every frame while a
// video log records, but waits at most a few milliseconds for the lock; it keeps only its share
// of the frame. The video log takes the picture on its own clock, and only then is the frame
// turned into blue-green-red: frames the log's clock skips are never converted.
#include <chrono>
#include <memory>
#include <mutex>

#include "image/camera_frame.h"
#include "image/frame_image.h"

namespace korvan {

class CVideoPicture {
 public:
  static constexpr std::chrono::milliseconds kOfferWait{5};

  // Sets the frame size the picture takes, lets go of any frame and clears the new flag; false
  // for an unusable size.
  bool Allocate(int width, int height);
  // Keeps `frame` when the lock can be had within `wait` and its size is the picture's, and sets
  // the new flag; false when the frame was not taken.
  bool Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait = kOfferWait);
  // For the video log: the newest frame's pixels in `copy` (reallocated when its size differs);
  // false while no frame has come since Allocate. The log records on its own clock and never
  // clears the flag, so the same picture may be taken again.
  bool CopyNewest(CFrameImage& copy);
  // The lock Offer tries and CopyNewest takes: held, it keeps frames out.
  std::timed_mutex& Lock() { return lock_; }
  // Only while Lock() is held.
  bool IsNew() const { return new_; }
  const CCameraFrame* Frame() const { return frame_.get(); }

 private:
  std::timed_mutex lock_;
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<const CCameraFrame> frame_;
  bool new_ = false;
};

}  // namespace korvan
