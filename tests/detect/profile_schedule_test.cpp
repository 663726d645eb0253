/*
 * Tests how a profile schedule picks a sensitivity profile from time-of-day windows, read from a
 * manual clock whose time of day and monotonic time the fixture sets separately. Select(true)
 * always re-evaluates the windows. Select(false) answers null unless 3000 ms have passed since the
 * last check and the matching window has changed. A missing window, a disabled window or an index
 * outside the list falls back to the first profile. An empty list gives null.
 */
#include "detect/profile_schedule.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

// Seconds since midnight, e.g. At(17, 59, 59) = 61200 + 3540 + 59 = 64799.
int At(int hour, int minute, int second = 0) { return hour * 3600 + minute * 60 + second; }

class ProfileScheduleTest : public ::testing::Test {
 protected:
  ProfileScheduleTest() { SetTimeOfDay(At(12, 0)); }

  void SetTimeOfDay(int seconds) {
    // Splits the seconds back into hour, minute and second: 64799 gives 17, 59 and 59.
    clock_.SetLocal({2024, 6, 3}, seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  // Moves the monotonic clock only: the time of day is what the test last set.
  void Tick(std::int64_t ms) {
    const WallTime wall = clock_.WallNow();
    clock_.Advance(ms);
    clock_.SetWall(wall);
  }

  CManualClock clock_{500'000};
  // Members are built in declaration order, so clock_ exists before the schedule takes it.
  CProfileSchedule schedule_{clock_};

  // Maps a null selection to "none", so a failed selection still compares as a readable string.
  std::string Name(const SensitivityProfile* p) const { return p == nullptr ? "none" : p->name; }
};

TEST_F(ProfileScheduleTest, DefaultsSelectDaylightAllDayIncludingTheStopMinute) {
  EXPECT_EQ(schedule_.Profiles().size(), 5u);
  EXPECT_TRUE(schedule_.windows[0].enabled);
  EXPECT_FALSE(schedule_.windows[1].enabled);
  EXPECT_EQ(schedule_.windows[1].start, (TimeOfDay{6, 0}));
  EXPECT_EQ(schedule_.windows[3].stop, (TimeOfDay{18, 0}));
  // Midnight and 23:59:30 both match, so the default first window covers every second of the day.
  for (int seconds : {At(12, 0), At(23, 59, 30), At(0, 0)}) {
    SCOPED_TRACE(seconds);
    SetTimeOfDay(seconds);
    EXPECT_EQ(Name(schedule_.Select(true)), "level 3 (Daylight)");
    EXPECT_EQ(schedule_.CurrentWindow(), 0);
  }
}

TEST_F(ProfileScheduleTest, UnforcedSelectionAnswersOnlyOnAWindowChangeEvery3000Ms) {
  // Profile indices count from zero: index 3 selects the fourth built-in, "level 4 (Medium
  // light)".
  schedule_.windows[0] = DetectionWindow{true, 3, {6, 0}, {17, 59}};
  schedule_.windows[1] = DetectionWindow{true, 4, {18, 0}, {23, 59}};
  SetTimeOfDay(At(17, 59, 59));
  EXPECT_EQ(Name(schedule_.Select(true)), "level 4 (Medium light)");

  Tick(3000);
  EXPECT_EQ(schedule_.Select(false), nullptr);  // same window

  SetTimeOfDay(At(18, 0));
  // The last check ran 3000 ms after the forced one, so 2999 ms more is too soon and one more
  // millisecond reaches the interval.
  Tick(2999);
  EXPECT_EQ(schedule_.Select(false), nullptr);  // too soon
  Tick(1);
  EXPECT_EQ(Name(schedule_.Select(false)), "level 5 (Dark)");
  EXPECT_EQ(schedule_.CurrentWindow(), 1);
  Tick(3000);
  EXPECT_EQ(schedule_.Select(false), nullptr);
}

TEST_F(ProfileScheduleTest, NoMatchingWindowFallsBackToTheFirstProfile) {
  // A window crossing midnight never applies.
  schedule_.windows[0] = DetectionWindow{true, 4, {22, 0}, {6, 0}};
  // Both times lie inside 22:00..06:00 when read across midnight, yet no window is reported.
  for (int seconds : {At(23, 0), At(3, 0)}) {
    SetTimeOfDay(seconds);
    EXPECT_EQ(Name(schedule_.Select(true)), "level 1 (Extrem lighting cond)");
    EXPECT_EQ(schedule_.CurrentWindow(), -1);
  }
  // Unforced, the fallback is answered again at every check; a disabled window never matches.
  schedule_.windows[1] = DetectionWindow{false, 4, {0, 0}, {23, 59}};
  Tick(3000);
  EXPECT_EQ(Name(schedule_.Select(false)), "level 1 (Extrem lighting cond)");
}

TEST_F(ProfileScheduleTest, LeavingTheCurrentWindowWithoutAnotherKeepsItAsCurrent) {
  schedule_.windows[0] = DetectionWindow{true, 4, {8, 0}, {12, 0}};
  // The stop minute is inclusive, so 12:00 still lies in 08:00..12:00.
  SetTimeOfDay(At(12, 0));
  EXPECT_EQ(Name(schedule_.Select(true)), "level 5 (Dark)");
  SetTimeOfDay(At(12, 1));
  Tick(3000);
  EXPECT_EQ(Name(schedule_.Select(false)), "level 1 (Extrem lighting cond)");
  EXPECT_EQ(schedule_.CurrentWindow(), 0);
}

TEST_F(ProfileScheduleTest, IndexOutsideTheListSelectsTheFirstProfile) {
  SensitivityProfile user;
  user.name = "user";
  schedule_.Profiles().push_back(user);  // six profiles
  for (int index : {5, 6, 9, -1, 100, 1000}) {
    SCOPED_TRACE(index);
    schedule_.windows[0].profileIndex = index;
    // With six profiles only index 5 is valid; negative and larger indices fall back.
    EXPECT_EQ(Name(schedule_.Select(true)), index == 5 ? "user" : "level 1 (Extrem lighting cond)");
  }
  // Even a list of more than 100 profiles is only addressed with two digits.
  schedule_.Profiles().resize(120, user);
  schedule_.windows[0].profileIndex = 100;
  EXPECT_EQ(Name(schedule_.Select(true)), "level 1 (Extrem lighting cond)");

  // Without any profile even a forced selection has nothing to return.
  schedule_.Profiles().clear();
  EXPECT_EQ(schedule_.Select(true), nullptr);
}

TEST_F(ProfileScheduleTest, RebuildReadsTheProfileFileAfterTheBuiltIns) {
  schedule_.Profiles().clear();
  const auto result = schedule_.RebuildProfiles("/nonexistent/custom.mdp",
                                                [](const std::string&, const std::string& name) { return "*" + name; });
  EXPECT_FALSE(result.opened);
  ASSERT_EQ(schedule_.Profiles().size(), 5u);
  EXPECT_EQ(schedule_.Profiles()[0].name, "*level 1 (Extrem lighting cond)");
}

}  // namespace
}  // namespace korvan
