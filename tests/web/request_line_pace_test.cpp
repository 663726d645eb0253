// The time a client has for its request line: a grace for the first bytes, a share of a second
// for each byte received, and a limit for the whole line.
#include "web/request_line_pace.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(RequestLinePaceTest, EachByteEarnsItsShareOfTimeUpToTheLimit) {
  CManualClock clock(5000);
  CRequestLinePace pace(clock, RequestLineLimits{30000, 10000, 100});
  EXPECT_EQ(pace.DeadlineMs(), 15000);
  clock.Advance(9999);
  EXPECT_FALSE(pace.Expired());
  clock.Advance(1);
  EXPECT_TRUE(pace.Expired()) << "nothing arrived within the grace";

  // 50 bytes at 100 a second earn half a second.
  pace.Received(50);
  EXPECT_EQ(pace.DeadlineMs(), 15500);
  EXPECT_FALSE(pace.Expired());
  // However fast the bytes come, the whole line has its limit.
  pace.Received(5000);
  EXPECT_EQ(pace.DeadlineMs(), 35000);
  clock.SetMonotonic(35000);
  EXPECT_TRUE(pace.Expired());
}

TEST(RequestLinePaceTest, AClientThatDribblesFallsBehind) {
  CManualClock clock;
  CRequestLinePace pace(clock, RequestLineLimits{30000, 2000, 100});
  // A byte every 100 ms is ten a second, a tenth of the pace: the grace runs out after about two
  // seconds, not the thirty of the limit.
  int bytes = 0;
  while (!pace.Expired()) {
    clock.Advance(100);
    pace.Received(1);
    ++bytes;
  }
  EXPECT_EQ(bytes, 23);
  EXPECT_LT(clock.MonotonicMs(), 2500);
}

}  // namespace
}  // namespace korvan
