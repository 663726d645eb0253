/*
 * Tests CManualTimerHost, a timer host driven by hand: Advance moves its millisecond clock forward
 * and fires whatever falls due. Timers repeat, are keyed by id and fire in time order. Callbacks
 * may set and kill timers, including themselves, while Advance runs. Post queues work that runs
 * before later timers or on RunPosted, and named scopes give separate id spaces over the same
 * clock.
 */
#include "platform/manual_timer_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace korvan {
namespace {

using ::testing::ElementsAre;

// Records "<what>@<time>" for each event.
class ManualTimerHostTest : public ::testing::Test {
 protected:
  ITimerHost::Callback Log(const std::string& what) {
    // The time is read when the callback runs, so each entry shows when it fired.
    return [this, what] { log.push_back(what + "@" + std::to_string(host.NowMs())); };
  }

  CManualTimerHost host;
  std::vector<std::string> log;
};

TEST_F(ManualTimerHostTest, FiresDueTimersInTimeOrderAndRepeatsThem) {
  host.SetTimer(1, 30, Log("a"));
  host.SetTimer(2, 20, Log("b"));
  // a is due at 30 and 60, b at 20, 40 and 60, so nothing is due yet at 19.
  host.Advance(19);
  EXPECT_TRUE(log.empty());
  host.Advance(41);
  // At 60 both are due; "a" was scheduled for 60 first (at 30), so it goes first.
  EXPECT_THAT(log, ElementsAre("b@20", "a@30", "b@40", "a@60", "b@60"));
  EXPECT_EQ(host.NowMs(), 60);
}

TEST_F(ManualTimerHostTest, ResettingAnIdReplacesItAndRestartsItsPeriod) {
  host.SetTimer(5, 100, Log("old"));
  host.Advance(90);
  host.SetTimer(5, 50, Log("new"));
  // The new period counts from the reset at 90, so it fires at 140 and 190 within the 200 ms
  // reached.
  host.Advance(110);
  EXPECT_THAT(log, ElementsAre("new@140", "new@190"));
  EXPECT_EQ(host.TimerInterval(5), 50u);

  EXPECT_TRUE(host.KillTimer(5));
  // A second kill of the same id reports false.
  EXPECT_FALSE(host.KillTimer(5));
  EXPECT_FALSE(host.HasTimer(5));
  host.Advance(500);
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(ManualTimerHostTest, CallbacksMayKillAndSetTimersWhileFiring) {
  int ticks = 0;
  // Fires at 10 and 20, then kills itself on its second run.
  host.SetTimer(1, 10, [&] {
    log.push_back("self@" + std::to_string(host.NowMs()));
    if (++ticks == 2) host.KillTimer(1);  // kills itself while its callback runs
  });
  // Due together with timer 3 at 30, and kills it before it fires.
  host.SetTimer(2, 30, [&] {
    log.push_back("killer@" + std::to_string(host.NowMs()));
    host.KillTimer(3);
    // Set at 30 with a 5 ms period, it fires at 35 within the same Advance.
    host.SetTimer(4, 5, [&] {  // a new timer falls due within the same Advance
      log.push_back("late@" + std::to_string(host.NowMs()));
      // The 1000 ms replacement would next be due at 1035, beyond the 100 ms advanced. Each later
      // killer run sets 4 back to 5 ms, giving late@65 and late@95.
      host.SetTimer(4, 1000, Log("reset"));  // replaces itself with a slower period
    });
  });
  // Timer 3 is set after timer 2 for the same 30 ms, so 2 runs first and removes it; victim never
  // appears.
  host.SetTimer(3, 30, Log("victim"));
  host.Advance(100);
  EXPECT_THAT(log, ElementsAre("self@10", "self@20", "killer@30", "late@35", "killer@60",
                               "late@65", "killer@90", "late@95"));
  // The last late run, at 95, left timer 4 at 1000 ms.
  EXPECT_EQ(host.TimerInterval(4), 1000u);
}

TEST_F(ManualTimerHostTest, PostedWorkRunsBeforeLaterTimers) {
  host.SetTimer(1, 10, [&] {
    log.push_back("tick@" + std::to_string(host.NowMs()));
    host.Post(Log("posted by tick"));
  });
  host.Post(Log("first"));
  host.Post([&] { host.Post(Log("posted by work")); });
  // The post made inside the second item is not queued until that item runs.
  EXPECT_EQ(host.PendingPosts(), 2u);
  host.Advance(20);
  // Work posted by posted work still runs at 0, before the clock moves. A timer's posts run right
  // after it, at the same time.
  EXPECT_THAT(log, ElementsAre("first@0", "posted by work@0", "tick@10", "posted by tick@10",
                               "tick@20", "posted by tick@20"));
}

TEST_F(ManualTimerHostTest, PostIsSafeFromOtherThreads) {
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Four threads post 1000 items each, and none may be lost.
      for (int i = 0; i < 1000; ++i) host.Post([&] { ++counter; });
    });
  }
  for (auto& thread : threads) thread.join();
  // RunPosted drains the queue on this thread without moving the clock.
  host.RunPosted();
  EXPECT_EQ(counter, 4000);
  EXPECT_EQ(host.NowMs(), 0);
}

TEST_F(ManualTimerHostTest, ZeroIntervalCountsAsOneMillisecond) {
  // An interval of 0 behaves as 1 ms, so it fires three times in 3 ms.
  host.SetTimer(1, 0, Log("t"));
  host.Advance(3);
  EXPECT_THAT(log, ElementsAre("t@1", "t@2", "t@3"));
}

TEST_F(ManualTimerHostTest, ItsClockMovesWallTimeWithTheTimers) {
  host.ManualClock().SetLocal({2024, 2, 29}, 23, 59, 59);
  WallTime wallInCallback;
  host.SetTimer(1, 400, [&] { wallInCallback = host.Clock().WallNow(); });
  host.Advance(1700);
  // With a 400 ms period, the last firing within 1700 ms is at 1600, so subtracting 1600 gives the
  // wall time at the start.
  const WallTime start = wallInCallback - std::chrono::milliseconds(1600);  // its last firing
  EXPECT_EQ(host.Clock().WallNow() - start, std::chrono::milliseconds(1700));
  const LocalDateTime local = host.Clock().LocalNow();
  // The start plus 1.7 s crosses midnight into the next month, landing 700 ms past it.
  EXPECT_EQ(local.date, (CalendarDate{2024, 3, 1}));
  EXPECT_EQ(local.weekday, 5);
  EXPECT_EQ(local.hour * 3600 + local.minute * 60 + local.second, 0);
  EXPECT_EQ(local.millisecond, 700);
}

TEST_F(ManualTimerHostTest, ScopesKeepEqualIdsApart) {
  CTimerScope sequencer = host.Scope("sequencer");
  CTimerScope saver = host.Scope("saver");
  // The three id 7 timers are separate: host every 10, sequencer every 20, inner every 30.
  host.SetTimer(7, 10, Log("host"));
  sequencer.SetTimer(7, 20, Log("sequencer"));
  saver.Scope("inner").SetTimer(7, 30, Log("inner"));
  EXPECT_FALSE(saver.KillTimer(7)) << "each scope has its own 7";
  host.Advance(30);
  // When two fall due together, the one scheduled earlier fires first. The sequencer's 20 was
  // scheduled at 0 and the host's at 10; the inner's 30 was scheduled at 0 and the host's at 20.
  EXPECT_THAT(log, ElementsAre("host@10", "sequencer@20", "host@20", "inner@30", "host@30"));

  log.clear();
  EXPECT_TRUE(host.Scope("sequencer").KillTimer(7)) << "the same name reaches the same timers";
  EXPECT_FALSE(host.HasTimer("sequencer", 7));
  // A nested scope is reached by its path joined with a slash.
  EXPECT_TRUE(host.HasTimer("saver/inner", 7));
  EXPECT_TRUE(host.KillTimer(7));
  host.Advance(30);
  // With the host and sequencer timers gone, only inner fires, at 60.
  EXPECT_THAT(log, ElementsAre("inner@60"));
  // Every scope reads the host's clock.
  EXPECT_EQ(sequencer.NowMs(), 60);
}

}  // namespace
}  // namespace korvan
