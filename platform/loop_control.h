#pragma once
// Start and stop of a worker's loop. The main thread queues a run before the worker picks it up;
// a stop requested in between still ends it (the worker then drops the run), so a stop can never
// miss a loop that is about to begin. RequestStop returns once no run is queued or running.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace korvan {

class CLoopControl {
 public:
  // `wake` is called after a stop was requested, so a worker waiting elsewhere looks again.
  explicit CLoopControl(std::function<void()> wake = {}) : wake_(std::move(wake)) {}

  // Main thread, before posting the run: false (post nothing) while a run is queued or running.
  bool Queue();
  // Worker, when the run arrives: false when a stop came first; the run is then dropped and
  // Leave is not called.
  bool Enter();
  // Worker, when the loop has ended.
  void Leave();
  // Any thread but the worker's: asks a queued or running loop to end and waits until it has.
  void RequestStop();

  bool StopRequested() const { return stopRequest_.load(std::memory_order_acquire); }
  bool Running() const;

 private:
  enum class State { kIdle, kQueued, kRunning };

  std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  State state_ = State::kIdle;
  std::atomic<bool> stopRequest_{false};
};

}  // namespace korvan
