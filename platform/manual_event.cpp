/*
 * Keeps one flag under a mutex; Set and Wake notify all waiters, and each wait re-checks the flag
 * and the caller's cancel condition under that same lock.
 */
#include "platform/manual_event.h"

namespace korvan {

void CManualEvent::Set() {
  {
    std::lock_guard guard(mutex_);
    set_ = true;
  }
  // Notifies after releasing the lock, so woken waiters can take it at once.
  changed_.notify_all();
}

void CManualEvent::Reset() {
  std::lock_guard guard(mutex_);
  set_ = false;
}

bool CManualEvent::IsSet() const {
  std::lock_guard guard(mutex_);
  return set_;
}

void CManualEvent::Wake() {
  // Taking the lock orders the wake after a waiter's check of its cancel condition.
  { std::lock_guard guard(mutex_); }
  changed_.notify_all();
}

bool CManualEvent::Wait(const std::function<bool()>& cancel) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return set_ || cancel(); });
  return set_;
}

bool CManualEvent::WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& cancel) {
  std::unique_lock lock(mutex_);
  // An empty `cancel` counts as false here.
  changed_.wait_for(lock, timeout, [&] { return set_ || (cancel && cancel()); });
  return set_;
}

}  // namespace korvan
