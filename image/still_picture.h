#pragma once
// The newest camera frame, kept for the frame cache (image/frame_cache.h), which copies it out
// only when a consumer asks for that frame. The processing thread offers every frame but never
// waits long for the lock, so a consumer copying the picture out makes the pipeline miss a frame
// here instead of stalling detection. A frame is taken by trading pixels, not copied.
#include <chrono>
#include <cstdint>
#include <mutex>

#include "image/frame_image.h"

namespace korvan {

class CFrameCache;

class CStillPicture {
 public:
  static constexpr std::chrono::milliseconds kOfferWait{5};

  // Makes an empty (black) picture of the frame size; false when the size is unusable. The
  // cache is left without a frame.
  bool Allocate(int width, int height);
  // The picture's size; changed only by Allocate, on the thread that owns the pipeline.
  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }
  // Publishes every frame taken to `cache` (null: none). Set before the first frame is offered.
  void SetCache(CFrameCache* cache) { cache_ = cache; }

  // Takes the pixels of `frame` in exchange for its own, which `frame` holds afterwards, when
  // the lock can be taken within `wait` and the sizes match, and publishes the frame to the
  // cache; false (and `frame` unchanged) when the frame was not taken.
  bool Offer(CFrameImage& frame, std::chrono::milliseconds wait = kOfferWait);

  // Copies the picture into `copy` (reallocated when its size differs), but only while it is
  // still the frame that the `taken`-th successful Offer brought; false once a newer frame or a
  // new size replaced it.
  bool CopyTaken(std::uint64_t taken, CFrameImage& copy);

 private:
  std::timed_mutex lock_;
  CFrameImage image_;
  std::uint64_t taken_ = 0;  // frames taken by Offer and sizes set, never reset
  CFrameCache* cache_ = nullptr;
};

}  // namespace korvan
