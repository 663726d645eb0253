#pragma once
// Recycles camera frames, so that a run does not allocate a picture for every grab. A frame taken
// from the pool is shared with whoever wants it once it is handed over; when the last of them lets
// go it comes back (up to a few spare ones) and the next grab writes over it. A frame still
// held (the still picture, the pre-alarm ring, a page being sent) is never written over: the pool
// hands out another one instead. Thread-safe; frames may outlive the pool's owner.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "image/camera_frame.h"

namespace korvan {

class CFramePool {
 public:
  // Spare frames kept for reuse; more are freed when they come back.
  static constexpr std::size_t kDefaultSpares = 2;

  static std::shared_ptr<CFramePool> Create(std::size_t spares = kDefaultSpares);

  // A frame nobody else holds: a spare one (its storage and layout as it was left), or a new
  // empty one. Null only when memory runs out.
  std::shared_ptr<CCameraFrame> Take();
  // Frees the spare frames, e.g. when a run ends.
  void Trim();
  std::size_t Spares() const;

 private:
  explicit CFramePool(std::size_t spares) : capacity_(spares) {}
  void GiveBack(CCameraFrame* frame);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<CCameraFrame>> spares_;
  std::weak_ptr<CFramePool> self_;
};

}  // namespace korvan
