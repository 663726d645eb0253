#include "platform/closing_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace korvan {
namespace {

using namespace std::chrono_literals;

TEST(ClosingWatchdog, AnArmedWatchdogThatIsNotFinishedNamesTheStepUnderWay) {
  std::promise<std::string> expired;
  CClosingWatchdog watchdog(20ms, [&](const char* step) { expired.set_value(step); });
  watchdog.EnterStep("first step");
  watchdog.Arm();
  watchdog.EnterStep("second step");
  auto named = expired.get_future();
  ASSERT_EQ(named.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(named.get(), "second step");
}

TEST(ClosingWatchdog, FinishedOrNeverArmedItNeverExpires) {
  bool expired = false;
  {
    // A bound no test waits for: the watchdog must end with its owner, not with the bound.
    CClosingWatchdog finished(1h, [&](const char*) { expired = true; });
    finished.Arm();
    finished.Finish();
    CClosingWatchdog unarmed(1h, [&](const char*) { expired = true; });
  }
  EXPECT_FALSE(expired);
}

}  // namespace
}  // namespace korvan
