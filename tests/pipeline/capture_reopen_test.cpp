// A capture device that goes away is started again after growing pauses, without blocking a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "capture/headless_capture_ui.h"
#include "pipeline/capture_thread.h"
#include "platform/clock.h"
#include "platform/manual_event.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

// Only guards against a hang; no test depends on how fast anything is.
constexpr auto kPatience = 20s;

// A camera that can be unplugged and plugged in again: while unplugged its stream is lost and it
// will not start. Each frame the test hands over is one grab; otherwise Grab waits.
class CPluggableDevice final : public CCaptureDevice {
 public:
  CPluggableDevice() {
    width_ = 8;
    height_ = 6;
    ready_ = true;
  }

  bool Start(ICaptureUi* parent) override {
    std::lock_guard guard(mutex_);
    ++starts_;
    changed_.notify_all();
    if (!CanStart(parent) || !plugged_) return false;
    started_ = true;
    return true;
  }
  bool Stop() override {
    std::lock_guard guard(mutex_);
    if (started_) ++stops_;
    started_ = false;
    changed_.notify_all();
    return true;
  }
  GrabOutcome Grab(CCameraFrame& camera) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !plugged_ || pending_ > 0 || woken_; });
    woken_ = false;
    if (!plugged_) return kGrabLost;
    if (pending_ == 0) return kGrabNoFrameYet;
    --pending_;
    if (!PrepareFrame(camera, PixelFormat::kBgr24)) return kGrabFault;
    const BgrView frame = camera.BgrPixels();
    for (int y = 0; y < height_; ++y) std::memset(frame.Row(y), 200, static_cast<std::size_t>(width_) * 3);
    return kGrabFrame;
  }
  void WakeGrab() override {
    std::lock_guard guard(mutex_);
    woken_ = true;
    changed_.notify_all();
  }

  void Plug(bool plugged) {
    std::lock_guard guard(mutex_);
    plugged_ = plugged;
    changed_.notify_all();
  }
  void HandOverFrame() {
    std::lock_guard guard(mutex_);
    ++pending_;
    changed_.notify_all();
  }
  int Stops() {
    std::lock_guard guard(mutex_);
    return stops_;
  }
  int Starts() {
    std::lock_guard guard(mutex_);
    return starts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool plugged_ = true;
  bool woken_ = false;
  int pending_ = 0;
  int starts_ = 0;
  int stops_ = 0;
};

class CaptureReopenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_.SetDevice(&device_);
    capture_.SetFrameSize(8, 6);
  }
  void TearDown() override { capture_.RequestStop(); }

  // Waits until the capture thread has published a grab that makes `done` true.
  template <typename Done>
  bool WaitGrabbed(Done done) {
    std::unique_lock lock(capture_.FrameLock());
    return capture_.FrameGrabbed().wait_for(lock, kPatience, done);
  }
  // Waits until the capture thread has dealt with its `count`th start (a failed one with its
  // next pause set), so the clock may move on.
  bool WaitStartsDealtWith(long long count) {
    return WaitGrabbed([&] { return capture_.Starts() >= count; });
  }
  // Moves the clock; a pause before a restart has looked at it when this returns.
  void Advance(std::int64_t ms) {
    clock_.Advance(ms);
    capture_.ClockMoved();
  }
  void DeliverFrame() {
    const long long frames = capture_.Frames();
    device_.HandOverFrame();
    ASSERT_TRUE(WaitGrabbed([&] { return capture_.Frames() > frames; }));
  }

  CManualClock clock_{100000};
  CManualEvent framesFlowing_;
  CHeadlessCaptureUi ui_;
  CPluggableDevice device_;
  CCaptureThread capture_{framesFlowing_, &ui_, clock_};
};

TEST_F(CaptureReopenTest, ALostDeviceIsStartedAgainAfterGrowingPausesOnceItIsBack) {
  ASSERT_TRUE(capture_.Run());
  DeliverFrame();
  EXPECT_EQ(device_.Starts(), 1);

  device_.Plug(false);
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.GrabResult() == kGrabLost; }));
  EXPECT_EQ(device_.Stops(), 1) << "the lost stream is stopped before it is started again";
  EXPECT_FALSE(device_.IsStarted());

  // The first pause is one second, the next two, as the camera is still away after the first.
  Advance(999);
  EXPECT_EQ(device_.Starts(), 1) << "not before the pause is over";
  Advance(1);
  ASSERT_TRUE(WaitStartsDealtWith(2)) << "tried after one second";
  Advance(1999);
  EXPECT_EQ(device_.Starts(), 2);
  EXPECT_FALSE(device_.IsStarted());
  EXPECT_EQ(capture_.GrabResult(), kGrabLost) << "the wait brings no picture";

  device_.Plug(true);
  Advance(1);
  ASSERT_TRUE(WaitStartsDealtWith(3)) << "tried again after two more seconds";
  DeliverFrame();
  EXPECT_TRUE(device_.IsStarted()) << "frames come again without anybody's help";

  // Back at work, a new loss starts again with the shortest pause.
  device_.Plug(false);
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.GrabResult() == kGrabLost; }));
  device_.Plug(true);
  Advance(999);
  EXPECT_EQ(device_.Starts(), 3);
  Advance(1);
  ASSERT_TRUE(WaitStartsDealtWith(4));
  DeliverFrame();
}

TEST_F(CaptureReopenTest, ADeviceThatWillNotStartIsTriedAgainToo) {
  device_.Plug(false);
  ASSERT_TRUE(capture_.Run());
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.Grabs() >= 1; }));
  EXPECT_EQ(device_.Starts(), 1);
  EXPECT_EQ(capture_.GrabResult(), kGrabLost);
  device_.Plug(true);
  Advance(1000);
  ASSERT_TRUE(WaitStartsDealtWith(2));
  DeliverFrame();
}

TEST_F(CaptureReopenTest, AStopEndsTheWaitForADeviceThatNeverComesBack) {
  // The clock never moves, so the device's pause never ends; only the stop can end the loop.
  ASSERT_TRUE(capture_.Run());
  DeliverFrame();
  device_.Plug(false);
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.GrabResult() == kGrabLost; }));
  capture_.RequestStop();
  EXPECT_FALSE(capture_.LoopRunning());
  EXPECT_EQ(device_.Stops(), 1) << "the device was stopped once, at the loss";
}

// A camera that is not plugged in when monitoring begins: it cannot be opened and knows no
// frame size until it comes.
class CLateDevice final : public CCaptureDevice {
 public:
  bool Open(ICaptureUi* /*parent*/) override {
    std::lock_guard guard(mutex_);
    ++opens_;
    ready_ = plugged_;
    return plugged_;
  }
  bool RefreshFormat(ICaptureUi* /*parent*/) override {
    std::lock_guard guard(mutex_);
    width_ = plugged_ ? 8 : 0;
    height_ = plugged_ ? 6 : 0;
    return plugged_;
  }
  CaptureProblem Problem() const override { return {"/dev/video9", "no such device"}; }
  bool MayComeLater() const override { return true; }

  void Plug() {
    std::lock_guard guard(mutex_);
    plugged_ = true;
  }
  int Opens() {
    std::lock_guard guard(mutex_);
    return opens_;
  }

 private:
  std::mutex mutex_;
  bool plugged_ = false;
  int opens_ = 0;
};

class CaptureSeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    capture_.SetDevice(&device_);
    capture_.SetDeviceNotice([this] {
      std::lock_guard guard(noticeMutex_);
      ++notices_;
      noticed_.notify_all();
    });
  }
  void TearDown() override { capture_.RequestStop(); }

  bool WaitTries(long long count) {
    std::unique_lock lock(capture_.FrameLock());
    return capture_.FrameGrabbed().wait_for(lock, kPatience, [&] { return capture_.Starts() >= count; });
  }
  void Advance(std::int64_t ms) {
    clock_.Advance(ms);
    capture_.ClockMoved();
  }
  int Notices() {
    std::lock_guard guard(noticeMutex_);
    return notices_;
  }
  bool WaitNotices(int count) {
    std::unique_lock lock(noticeMutex_);
    return noticed_.wait_for(lock, kPatience, [&] { return notices_ >= count; });
  }

  CManualClock clock_{100000};
  CManualEvent framesFlowing_;
  CHeadlessCaptureUi ui_;
  CLateDevice device_;
  CCaptureThread capture_{framesFlowing_, &ui_, clock_};
  std::mutex noticeMutex_;
  std::condition_variable noticed_;
  int notices_ = 0;
};

// The same pauses as for a camera lost during a run; the first failure is told once, with the
// camera and its cause, and the search ends by itself with the device ready and sized.
TEST_F(CaptureSeekTest, ADeviceAbsentAtTheStartIsSoughtAfterGrowingPausesUntilItComes) {
  ASSERT_TRUE(capture_.Seek());
  ASSERT_TRUE(WaitTries(1)) << "the first try is made at once";
  EXPECT_EQ(capture_.FirstProblem(), "/dev/video9: no such device");
  EXPECT_EQ(Notices(), 1);

  Advance(999);
  EXPECT_EQ(device_.Opens(), 1) << "not before the first pause of one second is over";
  Advance(1);
  ASSERT_TRUE(WaitTries(2));
  Advance(1999);
  EXPECT_EQ(device_.Opens(), 2) << "the second pause is two seconds";
  Advance(1);
  ASSERT_TRUE(WaitTries(3));
  EXPECT_EQ(Notices(), 1) << "the later failures are not told";

  for (std::int64_t pause : {4000, 8000, 16000, 30000, 30000}) {
    const long long tries = capture_.Starts();
    Advance(pause - 1);
    EXPECT_EQ(capture_.Starts(), tries) << pause;
    Advance(1);
    ASSERT_TRUE(WaitTries(tries + 1)) << "the pause grows to half a minute at most: " << pause;
  }

  device_.Plug();
  const long long tries = capture_.Starts();
  Advance(30000);
  ASSERT_TRUE(WaitNotices(2)) << "the find is told, once the search has ended by itself";
  EXPECT_FALSE(capture_.LoopRunning());
  EXPECT_TRUE(capture_.DeviceFound());
  EXPECT_TRUE(device_.IsReady());
  EXPECT_EQ(device_.GetWidth(), 8);
  EXPECT_EQ(capture_.Starts(), tries + 1);
}

TEST_F(CaptureSeekTest, AStopEndsASearchForADeviceThatNeverComes) {
  ASSERT_TRUE(capture_.Seek());
  ASSERT_TRUE(WaitTries(1));
  capture_.RequestStop();
  EXPECT_FALSE(capture_.LoopRunning());
  EXPECT_FALSE(capture_.DeviceFound());
  EXPECT_EQ(device_.Opens(), 1);
}

// A run whose very first start fails tells that failure once; the restarts after it do not.
TEST_F(CaptureReopenTest, OnlyTheFirstFailedStartOfARunIsNoted) {
  int notices = 0;
  capture_.SetDeviceNotice([&] { ++notices; });
  device_.Plug(false);
  ASSERT_TRUE(capture_.Run());
  ASSERT_TRUE(WaitStartsDealtWith(1));
  EXPECT_EQ(capture_.FirstProblem(), kNoCameraChosenCause) << "what the device says";
  Advance(1000);
  ASSERT_TRUE(WaitStartsDealtWith(2));
  Advance(2000);
  ASSERT_TRUE(WaitStartsDealtWith(3));
  capture_.RequestStop();
  EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace korvan
