#pragma once
// Timers and a work queue of one thread, the main window's thread. Timers are keyed by small
// integer ids the way window timers are, so each component keeps the ids it was given. Every
// timer is periodic: it first fires one interval after it was set and then every interval until
// it is killed.
#include <cstdint>
#include <functional>

namespace korvan {

class ITimerHost {
 public:
  using Callback = std::function<void()>;

  virtual ~ITimerHost() = default;

  // Starts timer `id`; setting an id that runs already replaces its callback and interval and
  // starts its period again. Intervals below 1 ms count as 1 ms. Host thread only.
  virtual void SetTimer(int id, std::uint32_t intervalMs, Callback callback) = 0;
  // Stops timer `id`; false when it was not running. Host thread only. A callback may set or
  // kill any timer, its own included.
  virtual bool KillTimer(int id) = 0;
  // Monotonic milliseconds; only differences between two readings mean anything.
  virtual std::int64_t NowMs() const = 0;
  // Runs `work` later on the host's thread, in the order posted. Callable from any thread.
  virtual void Post(Callback work) = 0;
};

}  // namespace korvan
