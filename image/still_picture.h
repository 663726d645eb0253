#pragma once
// The newest camera frame of the run's size, handed to the frame cache (image/frame_cache.h) as
// the shared frame in the camera's own format: the cache converts it only when a consumer asks for
// that frame. Nothing is copied or converted here, so offering never waits on a consumer.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include "image/camera_frame.h"

namespace korvan {

class CFrameCache;

class CStillPicture {
 public:
  static constexpr std::chrono::milliseconds kOfferWait{5};

  // Takes frames of this size from now on; false when the size is unusable. The cache is left
  // without a frame.
  bool Allocate(int width, int height);
  // The picture's size; changed only by Allocate, on the thread that owns the pipeline.
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Publishes every frame taken to `cache` (null: none). Set before the first frame is offered.
  void SetCache(CFrameCache* cache) { cache_ = cache; }

  // Publishes `frame` to the cache when its size is the picture's and the lock can be had within
  // `wait` (Allocate holds it); false when the frame was not taken.
  bool Offer(std::shared_ptr<const CCameraFrame> frame, std::chrono::milliseconds wait = kOfferWait);

 private:
  std::timed_mutex lock_;
  int width_ = 0;
  int height_ = 0;
  CFrameCache* cache_ = nullptr;
};

}  // namespace korvan
