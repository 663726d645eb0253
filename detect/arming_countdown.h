#pragma once
// The countdown before detection is armed: after the given number of seconds it sets the
// caller's done flag, showing the time left in the countdown window meanwhile.
#include <cstdint>
#include <functional>
#include <string>

namespace korvan {

class ITimerHost;

// The countdown window as the countdown sees it; the desktop shows a small dialog.
class ICountdownView {
 public:
  virtual ~ICountdownView() = default;
  virtual void ShowCountdown() = 0;
  virtual void HideCountdown() = 0;
  virtual void SetCountdownProgress(int percent) = 0;  // 0 ... 100
  virtual void SetCountdownText(const std::string& text) = 0;
};

inline constexpr int kCountdownTimerId = 123;
inline constexpr std::uint32_t kCountdownTickMs = 100;
inline constexpr const char* kCountdownFormat = "Detection will start in %d seconds...";

class CArmingCountdown {
 public:
  // `view` may be null (a station without a window); both must outlive the countdown.
  CArmingCountdown(ITimerHost& host, ICountdownView* view);
  ~CArmingCountdown();
  CArmingCountdown(const CArmingCountdown&) = delete;
  CArmingCountdown& operator=(const CArmingCountdown&) = delete;

  // Clears `doneFlag` and sets it once more than `seconds` seconds have passed; the window is
  // shown when `show` is set. Starting again restarts the countdown with the new flag. The flag
  // must outlive the countdown or its Cancel.
  void Start(int seconds, bool& doneFlag, bool show);
  // Told each time a countdown ends and has set its flag.
  void SetDoneListener(std::function<void()> done) { done_ = std::move(done); }
  // Stops the countdown and hides the window; the flag stays clear.
  void Cancel();
  bool IsRunning() const { return doneFlag_ != nullptr; }

  // Shows the window again while a countdown runs (the station back from the tray), or hides it.
  void ShowWindow();
  void HideWindow();

  // One timer tick; runs every 100 ms while counting.
  void Tick();

 private:
  void ShowTimeLeft(std::int64_t elapsedMs);

  ITimerHost& host_;
  ICountdownView* view_;
  std::int64_t startMs_ = 0;
  int seconds_ = 0;
  bool* doneFlag_ = nullptr;
  std::function<void()> done_;
};

}  // namespace korvan
