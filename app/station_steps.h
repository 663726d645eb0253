#pragma once
// The named steps of a station process under a closing watchdog. A stop (SIGINT, SIGTERM, or the
// window's "Exit") must be over within kClosingBound of its start, whatever the station was doing
// when it came; otherwise the station says which step did not finish and exits with kExitStuck.
#include <chrono>
#include <string>

#include "platform/closing_watchdog.h"

namespace korvan {

inline constexpr std::chrono::seconds kClosingBound{10};

inline constexpr const char* kStepStarting = "starting the station";
inline constexpr const char* kStepRunning = "running the main loop";
inline constexpr const char* kStepClosingWindow = "closing the window";
inline constexpr const char* kStepReleasing = "giving back the camera and the station slot";

// Environment variable naming a step that hangs for ever once entered: lets tests show that a
// hung step is named and the process still ends.
inline constexpr const char* kHangStepVariable = "KORVAN_TEST_HANG_STEP";

class CStationSteps {
 public:
  CStationSteps();

  // Names the step under way.
  void Enter(const char* step);
  // The stop has begun: the watchdog counts from now (a caught signal has armed it already).
  void BeginClosing() { watchdog_.Arm(); }
  // The closing sequence is over.
  void Finish() { watchdog_.Finish(); }

  CClosingWatchdog& Watchdog() { return watchdog_; }

 private:
  std::string stuckFormat_;  // translated on the main thread, used on the watchdog's
  CClosingWatchdog watchdog_;
};

}  // namespace korvan
