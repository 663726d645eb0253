#pragma once
// Bounds how long a process may take to stop. Once armed (by a termination signal, or when a
// closing sequence begins) the process has a fixed time to call Finish(); otherwise the expiry
// runs on the watchdog's own thread with the name of the step still under way, so that a hung
// step is named and the process can end instead of running on.
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvan {

class CClosingWatchdog {
 public:
  using Expiry = std::function<void(const char* step)>;

  CClosingWatchdog(std::chrono::milliseconds bound, Expiry expired);
  // Stops watching without calling the expiry.
  ~CClosingWatchdog();
  CClosingWatchdog(const CClosingWatchdog&) = delete;
  CClosingWatchdog& operator=(const CClosingWatchdog&) = delete;

  // Starts the countdown; later calls change nothing. Safe inside a signal handler.
  void Arm() noexcept;
  // Names the step under way from now on. `step` must outlive the watchdog (a literal).
  void EnterStep(const char* step) noexcept { step_.store(step, std::memory_order_release); }
  const char* Step() const noexcept { return step_.load(std::memory_order_acquire); }
  // The process has stopped as it should: the expiry will not run.
  void Finish();

 private:
  void Watch();

  const std::chrono::milliseconds bound_;
  const Expiry expired_;
  sem_t armed_{};
  std::atomic<const char*> step_{""};
  std::mutex mutex_;
  std::condition_variable finishedChanged_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace korvan
