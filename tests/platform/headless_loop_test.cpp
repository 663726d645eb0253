/*
 * Tests the headless event loop: work posted from any thread runs in posting order on the thread
 * inside Run, Quit ends Run with its value and leaves later work for the next Run, repeating
 * timers run until killed, and termination signals reach a handler on the loop thread.
 */
#include "platform/headless_loop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>
#include <vector>

namespace korvan {
namespace {

TEST(HeadlessLoop, WorkPostedFromAnotherThreadRunsOnTheLoopThread) {
  CHeadlessLoop loop;
  std::thread::id ranOn;
  std::vector<int> order;
  std::thread worker([&] {
    // i is captured by value, so the recorded order shows the posts ran in the order they were
    // made.
    for (int i = 0; i < 3; ++i) loop.Post([&order, i] { order.push_back(i); });
    loop.Post([&] {
      ranOn = std::this_thread::get_id();
      loop.Quit(7);
    });
  });
  EXPECT_EQ(loop.Run(), 7);
  worker.join();
  // Run was called on the test thread, so the posted work ran there and not on the worker.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(HeadlessLoop, QuitFromAnotherThreadWakesAnIdleLoop) {
  CHeadlessLoop loop;
  std::thread worker;
  // Started from inside the loop, so that the Quit can only come while Run is waiting.
  loop.Post([&] { worker = std::thread([&] { loop.Quit(3); }); });
  // The worker starts inside the first posted task, so Quit can only arrive while Run is already
  // waiting.
  EXPECT_EQ(loop.Run(), 3);
  worker.join();
}

TEST(HeadlessLoop, QuitBeforeRunEndsItAtOnceAndTheLoopCanRunAgain) {
  CHeadlessLoop loop;
  loop.Quit(4);
  EXPECT_EQ(loop.Run(), 4);
  loop.Post([&] { loop.Quit(5); });
  EXPECT_EQ(loop.Run(), 5);
}

TEST(HeadlessLoop, WorkAfterAQuitWaitsForTheNextRun) {
  CHeadlessLoop loop;
  std::vector<int> order;
  loop.Post([&] {
    order.push_back(1);
    loop.Quit(1);
    loop.Post([&] { order.push_back(3); });
  });
  loop.Post([&] { order.push_back(2); });
  // After Quit(1) the already queued task 2 does not run; 2 and the later 3 wait for the next Run,
  // which runs them in posting order before the Quit(2) posted after them.
  EXPECT_EQ(loop.Run(), 1);
  EXPECT_EQ(order, (std::vector<int>{1}));
  loop.Post([&] { loop.Quit(2); });
  EXPECT_EQ(loop.Run(), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(HeadlessLoop, TimersFireRepeatedlyUntilKilled) {
  CHeadlessLoop loop;
  int ticks = 0;
  bool otherFired = false;
  std::int64_t previous = loop.NowMs();
  // A one-millisecond repeating timer that kills itself and the hour-long timer on its third tick;
  // KillTimer returns true for both as both are still set.
  loop.SetTimer(1, 1, [&] {
    EXPECT_GE(loop.NowMs(), previous);
    previous = loop.NowMs();
    if (++ticks == 3) {
      EXPECT_TRUE(loop.KillTimer(1));
      EXPECT_TRUE(loop.KillTimer(2));
      loop.Post([&] { loop.Quit(ticks); });
    }
  });
  loop.SetTimer(2, 3600 * 1000, [&] { otherFired = true; });
  EXPECT_EQ(loop.Run(), 3);
  EXPECT_FALSE(otherFired);
}

TEST(HeadlessLoop, TerminationSignalRunsTheHandlerOnTheLoopThread) {
  std::vector<int> caught;
  {
    CHeadlessLoop loop;
    std::string error;
    ASSERT_TRUE(loop.QuitOnSignals(
        [&](int signo) {
          caught.push_back(signo);
          if (caught.size() == 2) loop.Quit(9);
        },
        &error))
        << error;
    // Only one loop at a time owns the signals.
    CHeadlessLoop other;
    EXPECT_FALSE(other.QuitOnSignals({}, &error));
    EXPECT_FALSE(error.empty());

    // A signal that arrives before Run is kept for it.
    ASSERT_EQ(::raise(SIGINT), 0);
    loop.Post([] { ::raise(SIGTERM); });
    // SIGINT was raised before Run and SIGTERM from inside it; the handler sees both in that order
    // and quits on the second.
    EXPECT_EQ(loop.Run(), 9);
  }
  EXPECT_EQ(caught, (std::vector<int>{SIGINT, SIGTERM}));

  // The loop is gone: the previous disposition is back.
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &current), 0);
  // Destroying the loop restored the disposition it had replaced, here the default.
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(HeadlessLoop, TerminationSignalQuitsWithoutAHandler) {
  CHeadlessLoop loop;
  ASSERT_TRUE(loop.QuitOnSignals());
  loop.Post([] { ::raise(SIGTERM); });
  // Without a handler a termination signal ends Run with 0.
  EXPECT_EQ(loop.Run(), 0);
}

}  // namespace
}  // namespace korvan
