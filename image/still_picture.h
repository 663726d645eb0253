#pragma once
// The newest camera frame as the alarm pictures, the web picture and the event pictures take it.
// The processing thread offers every frame but never waits long for the lock, so a slow
// consumer misses frames instead of stalling detection. A frame is kept as the shared frame in
// the camera's format, not copied: only a consumer that saves turns it into blue-green-red.
// Consumers copy the picture out under the lock and stamp and encode their copy, so the lock is
// held only for one conversion and a stamp is never drawn on the shared frame.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "image/camera_frame.h"
#include "image/frame_image.h"

namespace korvan {

// The event pictures take the picture without marking it taken: the alarm pictures and the web
// picture still want the frame.
enum class StillConsumer { kJpeg, kWeb, kEvent };

class CStillPicture {
 public:
  // Draws the timestamp and overlay into a copy about to be encoded.
  using Stamp = std::function<void(CFrameImage&)>;

  static constexpr std::chrono::milliseconds kOfferWait{5};

  // Makes an empty (black) picture of the frame size; false when the size is unusable. Both
  // new-picture flags are cleared.
  bool Allocate(int width, int height);
  // The picture's size; changed only by Allocate, on the thread that owns the pipeline.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The stamp applied by SaveStillImage; empty for none. Set before the pictures are saved.
  void SetStamp(Stamp stamp);

  // Keeps `frame` in place of the older one when the lock can be taken within `wait` and the
  // sizes match, and marks the picture new for every consumer; false when it was not taken.
  bool Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait = kOfferWait);

  // True when a frame arrived since `consumer` last took the picture.
  bool HasNew(StillConsumer consumer);
  // Copies the picture into `copy` (reallocated when its size differs) and clears the new
  // flag of `consumer`. With `onlyIfNew`, false without copying when nothing new arrived;
  // false too while no picture size is set.
  bool CopyOut(CFrameImage& copy, StillConsumer consumer, bool onlyIfNew = false);

  // Writes the picture, stamped, as a JPEG file at `path` with `quality`, through a temporary
  // name: true only when the whole file is in place. Clears the flag of `consumer`.
  bool SaveStillImage(const std::string& path, int quality, std::string* error = nullptr,
                      StillConsumer consumer = StillConsumer::kJpeg);

 private:
  std::timed_mutex lock_;
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<const CCameraFrame> frame_;  // null: the black picture of the size
  bool newForJpeg_ = false;
  bool newForWeb_ = false;
  Stamp stamp_;
};

}  // namespace korvan
