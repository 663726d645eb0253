#pragma once
// The main loop of a station without a window: runs timers and posted work on the thread that
// calls Run() until Quit(). Termination signals can be routed into the loop so that the
// station's orderly shutdown runs on this thread like any other work.
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/signal_catcher.h"
#include "platform/timer_table.h"

namespace korvan {

class CHeadlessLoop final : public CTimerHostBase {
 public:
  using SignalHandler = std::function<void(int signo)>;

  CHeadlessLoop();  // throws std::system_error when the wake-up descriptor cannot be made
  ~CHeadlessLoop() override;
  CHeadlessLoop(const CHeadlessLoop&) = delete;
  CHeadlessLoop& operator=(const CHeadlessLoop&) = delete;

  void SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) override;
  bool KillKeyedTimer(TimerKey key) override;
  const IClock& Clock() const override { return SystemClock(); }
  void Post(Callback work) override;

  // Runs until Quit() and returns its code. A Quit() made before Run() ends it at once.
  int Run();
  // Ends Run() after the callback that is running; callable from any thread.
  void Quit(int exitCode);

  // Catches SIGINT and SIGTERM from now on. Each one calls `onSignal` on the loop's thread; with
  // no handler the loop quits with code 0. Each one also arms `watchdog` at once (see
  // CSignalCatcher::ArmOnSignal). False (with a reason) when they cannot be caught.
  bool QuitOnSignals(SignalHandler onSignal = {}, std::string* error = nullptr,
                     CClosingWatchdog* watchdog = nullptr);

 private:
  void Wake();
  void DrainWake();
  void RunPosted();
  void FireDueTimers();
  void HandleSignals();
  int PollTimeoutMs() const;

  int wakeFd_ = -1;
  CTimerTable timers_;
  std::mutex postedMutex_;
  std::deque<Callback> posted_;
  std::atomic<bool> quit_{false};
  std::atomic<int> exitCode_{0};
  std::unique_ptr<CSignalCatcher> signals_;
  SignalHandler onSignal_;
};

}  // namespace korvan
