#pragma once
// An event that stays signalled until it is reset, as "frames are flowing" is. Waits also end
// when the waiter's own cancel condition becomes true; whoever makes it true calls Wake.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvan {

class CManualEvent {
 public:
  void Set();
  void Reset();
  bool IsSet() const;
  // Makes waiters check their cancel condition again.
  void Wake();
  // Waits until the event is set or `cancel` returns true; true when the event is set.
  bool Wait(const std::function<bool()>& cancel);
  // The same, giving up after `timeout`.
  bool WaitFor(std::chrono::milliseconds timeout, const std::function<bool()>& cancel = {});

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace korvan
