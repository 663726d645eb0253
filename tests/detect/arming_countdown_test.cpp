/*
 * Exercises the arming countdown through a manual timer host and a view that records what it was
 * told. Tests advance simulated time and check the flag passed to Start, the progress, the
 * distinct texts shown and whether the timer exists. Together they cover a full count, cancelling,
 * showing and hiding the window, restarting with another flag, translated text, and running with
 * no view.
 */
#include "detect/arming_countdown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/schedule_test_env.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

class RecordingView final : public ICountdownView {
 public:
  void ShowCountdown() override { visible = true; }
  void HideCountdown() override { visible = false; }
  void SetCountdownProgress(int percent) override { progress = percent; }
  void SetCountdownText(const std::string& shown) override {
    // Only changes are appended, so ticks that show the same whole seconds leave one entry.
    if (texts.empty() || texts.back() != shown) texts.push_back(shown);
    text = shown;
  }

  bool visible = false;
  int progress = -1;
  std::string text;
  std::vector<std::string> texts;  // every distinct text in order
};

std::string SecondsText(int seconds) {
  return "Detection will start in " + std::to_string(seconds) + " seconds...";
}

class ArmingCountdownTest : public ::testing::Test {
 protected:
  test::CScheduleTestEnv env_;
  CManualTimerHost host_{5000};
  RecordingView view_;
  // Declared after host_ and view_, so it is built after them and destroyed before them.
  CArmingCountdown countdown_{host_, &view_};
  bool armed_ = true;
};

TEST_F(ArmingCountdownTest, CountsTheSecondsDownAndSetsTheFlagOnlyAfterTheWholeTime) {
  // The third argument shows the window; see the Start with false below.
  countdown_.Start(10, armed_, true);
  EXPECT_FALSE(armed_);
  EXPECT_TRUE(countdown_.IsRunning());
  EXPECT_TRUE(view_.visible);
  EXPECT_EQ(view_.progress, 0);
  EXPECT_EQ(view_.text, SecondsText(10));
  EXPECT_EQ(host_.TimerInterval(kCountdownTimerId).value_or(0), kCountdownTickMs);

  // Half of 10000 ms: progress 50 and 5 seconds left.
  host_.Advance(5000);
  EXPECT_EQ(view_.progress, 50);
  EXPECT_EQ(view_.text, SecondsText(5));
  host_.Advance(5000);
  EXPECT_FALSE(armed_) << "exactly the whole time is not yet more than it";
  EXPECT_EQ(view_.progress, 100);
  EXPECT_EQ(view_.text, SecondsText(0));
  // The flag is set on the first tick past 10000 ms, which also removes the timer and hides the
  // view.
  host_.Advance(100);
  EXPECT_TRUE(armed_);
  EXPECT_FALSE(countdown_.IsRunning());
  EXPECT_FALSE(host_.HasTimer(kCountdownTimerId));
  EXPECT_FALSE(view_.visible);

  std::vector<std::string> expected;
  for (int seconds = 10; seconds >= 0; --seconds) expected.push_back(SecondsText(seconds));
  // Each whole second from 10 down to 0 appears exactly once.
  EXPECT_EQ(view_.texts, expected);
}

TEST_F(ArmingCountdownTest, CancelStopsWithoutArming) {
  countdown_.Start(5, armed_, true);
  host_.Advance(3000);
  countdown_.Cancel();
  EXPECT_FALSE(view_.visible);
  EXPECT_FALSE(countdown_.IsRunning());
  EXPECT_FALSE(host_.HasTimer(kCountdownTimerId));
  // After Cancel, even a minute of ticks never sets the flag.
  host_.Advance(60000);
  EXPECT_FALSE(armed_);

  // The window comes back from the tray only while a countdown runs.
  countdown_.ShowWindow();
  EXPECT_FALSE(view_.visible);
  countdown_.Start(5, armed_, false);
  EXPECT_FALSE(view_.visible) << "started without showing the window";
  countdown_.ShowWindow();
  EXPECT_TRUE(view_.visible);
  countdown_.HideWindow();
  EXPECT_FALSE(view_.visible);
  // 5100 ms passes the 5 s, so the countdown arms even while its window is hidden.
  host_.Advance(5100);
  EXPECT_TRUE(armed_);
}

TEST_F(ArmingCountdownTest, StartingAgainBeginsAnewWithTheNewFlag) {
  countdown_.Start(5, armed_, true);
  host_.Advance(4000);
  bool second = true;
  // The second Start replaces the first: it restarts from 5 seconds, and only the new flag is
  // cleared and later set.
  countdown_.Start(5, second, true);
  EXPECT_FALSE(second);
  EXPECT_EQ(view_.text, SecondsText(5));
  host_.Advance(4000);
  EXPECT_FALSE(second);
  // 4000 + 1100 = 5100 ms, just past the whole time.
  host_.Advance(1100);
  EXPECT_TRUE(second);
  EXPECT_FALSE(armed_) << "the replaced countdown's flag is left alone";
}

TEST_F(ArmingCountdownTest, UsesTheTranslatedTextAndRunsWithoutAWindow) {
  // The lookup key is "Countdown-" followed by the printf form of the text; the translation's %d
  // receives the seconds.
  env_.UseTranslations({{"Countdown-Detection will start in %d seconds...", "Noch %d Sekunden"}});
  countdown_.Start(3, armed_, true);
  EXPECT_EQ(view_.text, "Noch 3 Sekunden");

  bool windowless = true;
  CArmingCountdown hidden(host_, nullptr);
  // Both countdowns share host_, so countdown_ is cancelled before hidden starts its own
  // countdown.
  countdown_.Cancel();
  hidden.Start(3, windowless, true);
  host_.Advance(3100);
  EXPECT_TRUE(windowless);
}

}  // namespace
}  // namespace korvan
