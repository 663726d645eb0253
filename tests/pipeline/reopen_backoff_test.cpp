/*
 * Checks the reopen pause against a manual clock: each Failed call starts a pause counted from the
 * failure time, Due turns true exactly when it ends, and Recovered brings the next pause back to
 * the shortest one.
 */
#include "pipeline/reopen_backoff.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"

namespace korvan {
namespace {

// Fails every try as soon as it is due and records the pause before each.
std::vector<std::int64_t> PausesOfFailedTries(CReopenBackoff& backoff, CManualClock& clock, int tries) {
  std::vector<std::int64_t> pauses;
  for (int i = 0; i < tries; ++i) {
    const std::int64_t failedAt = clock.MonotonicMs();
    // The pause is counted from the time handed to Failed, the same moment the recorded length is
    // measured from.
    backoff.Failed(failedAt);
    EXPECT_FALSE(backoff.Due(clock.MonotonicMs()));
    // RemainingMs gives the time left until Due; stopping one millisecond short shows that the
    // boundary is exact.
    clock.Advance(backoff.RemainingMs(clock.MonotonicMs()) - 1);
    EXPECT_FALSE(backoff.Due(clock.MonotonicMs())) << "one millisecond early";
    clock.Advance(1);
    EXPECT_TRUE(backoff.Due(clock.MonotonicMs()));
    pauses.push_back(clock.MonotonicMs() - failedAt);
  }
  return pauses;
}

TEST(ReopenBackoffTest, PausesGrowFromOneSecondToHalfAMinute) {
  // A clock that does not start at zero shows that the pauses follow the failure time, not the
  // clock's origin.
  CManualClock clock(5000);
  CReopenBackoff backoff;
  EXPECT_TRUE(backoff.Due(clock.MonotonicMs())) << "the first start is not held back";
  // Each failure doubles the pause; 16000 doubled would be 32000, which the ceiling cuts to 30000,
  // and it stays there.
  const std::vector<std::int64_t> expected{1000, 2000, 4000, 8000, 16000, 30000, 30000};
  EXPECT_EQ(PausesOfFailedTries(backoff, clock, 7), expected);
}

TEST(ReopenBackoffTest, ARecoveredDeviceStartsAgainWithTheShortestPause) {
  CManualClock clock;
  CReopenBackoff backoff;
  PausesOfFailedTries(backoff, clock, 4);
  // Four failures have used 1000, 2000, 4000 and 8000, so the next pause would be 16000.
  EXPECT_EQ(backoff.NextPauseMs(), 16000);
  backoff.Recovered();
  EXPECT_TRUE(backoff.Due(clock.MonotonicMs())) << "the last try succeeded";
  const std::vector<std::int64_t> expected{1000, 2000};
  EXPECT_EQ(PausesOfFailedTries(backoff, clock, 2), expected);
}

}  // namespace
}  // namespace korvan
