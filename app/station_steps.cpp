/*
 * Names the steps of a station process to a closing watchdog. When a stop overruns kClosingBound,
 * the watchdog prints the stuck step and ends the process with kExitStuck. Enter also lets the
 * test variable make a chosen step hang.
 */
#include "app/station_steps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/station_run.h"
#include "support/messages.h"

namespace korvan {

CStationSteps::CStationSteps()
    : stuckFormat_(TranslateFormat("the station did not stop within %d s: %s did not finish")),
      watchdog_(kClosingBound, [this](const char* step) {
        std::fputs("korvan: ", stderr);
        // Only formats and writes here, since the text was translated in the constructor.
        std::fprintf(stderr, stuckFormat_.c_str(), static_cast<int>(kClosingBound.count()), step);
        std::fputs("\n", stderr);
        std::fflush(stderr);
        // The stuck step holds the main thread: nothing else would end the process.
        ::_exit(kExitStuck);
      }) {
  watchdog_.EnterStep(kStepStarting);
}

void CStationSteps::Enter(const char* step) {
  watchdog_.EnterStep(step);
  const char* hang = std::getenv(kHangStepVariable);
  if (hang != nullptr && std::strcmp(hang, step) == 0) {
    // pause() in an endless loop leaves the watchdog as the only way out.
    for (;;) ::pause();
  }
}

}  // namespace korvan
