#include "platform/qt/qt_timer_host.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <thread>
#include <vector>

namespace korvan {
namespace {

// Runs `loop` until it is quit; a generous guard turns a hang into a failed expectation.
void RunUntilQuit(QEventLoop& loop) {
  QTimer::singleShot(30000, &loop, [&loop] { loop.exit(1); });
  EXPECT_EQ(loop.exec(), 0) << "the event loop was never quit";
}

TEST(QtTimerHost, TimersRepeatAndMayKillOrResetThemselves) {
  CQtTimerHost host;
  QEventLoop loop;
  std::vector<int> log;
  host.SetTimer(1, 1, [&] {
    log.push_back(1);
    if (log.size() == 3) {
      EXPECT_TRUE(host.KillTimer(1));  // its own timer, while its timeout is delivered
      host.SetTimer(2, 1, [&] {
        log.push_back(2);
        host.SetTimer(2, 1, [&] {  // replaces itself
          log.push_back(3);
          host.KillTimer(2);
          loop.quit();
        });
      });
    }
  });
  RunUntilQuit(loop);
  EXPECT_EQ(log, (std::vector<int>{1, 1, 1, 2, 3}));
  EXPECT_FALSE(host.KillTimer(1));
}

TEST(QtTimerHost, PostFromAnotherThreadRunsOnTheHostThread) {
  CQtTimerHost host;
  QEventLoop loop;
  std::vector<std::thread::id> ranOn;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) host.Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    host.Post([&] { loop.quit(); });
  });
  RunUntilQuit(loop);
  worker.join();
  ASSERT_EQ(ranOn.size(), 3u);
  for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

}  // namespace
}  // namespace korvan
