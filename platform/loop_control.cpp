/*
 * Keeps a run's state (idle, queued or running) under one mutex, with an atomic stop flag the
 * worker can poll without taking it. RequestStop waits on a condition variable until the state
 * returns to idle.
 */
#include "platform/loop_control.h"

namespace korvan {

bool CLoopControl::Queue() {
  std::lock_guard guard(mutex_);
  if (state_ != State::kIdle) return false;
  state_ = State::kQueued;
  return true;
}

bool CLoopControl::Enter() {
  std::lock_guard guard(mutex_);
  if (stopRequest_.load(std::memory_order_acquire)) {
    state_ = State::kIdle;
    stopRequest_.store(false, std::memory_order_release);
    stopped_.notify_all();
    return false;
  }
  state_ = State::kRunning;
  return true;
}

void CLoopControl::Leave() {
  std::lock_guard guard(mutex_);
  state_ = State::kIdle;
  stopRequest_.store(false, std::memory_order_release);
  stopped_.notify_all();
}

void CLoopControl::RequestStop() {
  std::unique_lock lock(mutex_);
  if (state_ == State::kIdle) return;
  stopRequest_.store(true, std::memory_order_release);
  // wake_ runs with the mutex released, so it may call back into this object without deadlocking.
  lock.unlock();
  if (wake_) wake_();
  lock.lock();
  stopped_.wait(lock, [this] { return state_ == State::kIdle; });
}

bool CLoopControl::Running() const {
  std::lock_guard guard(mutex_);
  return state_ == State::kRunning;
}

}  // namespace korvan
