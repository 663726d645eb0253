/*
 * Hands out camera frames through shared pointers whose deleter returns each frame to the pool's
 * spare list. The deleter holds a strong reference to the pool, so frames may outlive the pool's
 * owner. mutex_ guards only the spare list; allocation and freeing happen outside it.
 */
#include "image/frame_pool.h"

#include <new>

namespace korvan {

std::shared_ptr<CFramePool> CFramePool::Create(std::size_t spares) {
  std::shared_ptr<CFramePool> pool(new CFramePool(spares));
  // Take's deleter captures self_.lock(), so self_ is set here before the pool is handed to
  // anyone.
  pool->self_ = pool;
  return pool;
}

std::shared_ptr<CCameraFrame> CFramePool::Take() {
  std::unique_ptr<CCameraFrame> frame;
  {
    std::lock_guard guard(mutex_);
    if (!spares_.empty()) {
      frame = std::move(spares_.back());
      spares_.pop_back();
    }
  }
  try {
    if (frame == nullptr) frame = std::make_unique<CCameraFrame>();
    // The frame keeps the pool alive, so it may come back after the pool's owner has gone.
    return std::shared_ptr<CCameraFrame>(frame.release(),
                                         [pool = self_.lock()](CCameraFrame* back) {
                                           if (pool != nullptr) {
                                             pool->GiveBack(back);
                                           } else {
                                             delete back;
                                           }
                                         });
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void CFramePool::GiveBack(CCameraFrame* frame) {
  std::unique_ptr<CCameraFrame> owned(frame);
  // The sequence is reset before the frame can be reused.
  owned->SetSequence(0);
  std::lock_guard guard(mutex_);
  // Beyond capacity, or when the push fails, owned frees the frame as it leaves scope.
  if (spares_.size() < capacity_) {
    try {
      spares_.push_back(std::move(owned));
    } catch (const std::bad_alloc&) {
      // The frame is simply freed.
    }
  }
}

void CFramePool::Trim() {
  // freed is declared before guard, so the spares are destroyed after the lock is released.
  std::vector<std::unique_ptr<CCameraFrame>> freed;
  std::lock_guard guard(mutex_);
  freed.swap(spares_);
}

std::size_t CFramePool::Spares() const {
  std::lock_guard guard(mutex_);
  return spares_.size();
}

}  // namespace korvan
