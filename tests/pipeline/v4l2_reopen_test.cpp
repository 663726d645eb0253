// A USB camera that is unplugged and plugged in again streams again without anybody's help.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <vector>

#include "capture/capture_test_env.h"
#include "capture/v4l2_device.h"
#include "common/fake_v4l2_port.h"
#include "pipeline/capture_thread.h"
#include "platform/clock.h"
#include "platform/manual_event.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // only guards against a hang

// Streams from a fake camera plugged in as node 3 of a fake V4L2 port, with the capture thread's
// reopen pauses timed by a manual clock.
class V4l2ReopenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_.WaitInPoll();
    port_.Plug(3, camera_);
    std::vector<DeviceListItem> list;
    // Exactly one camera is plugged in, so the enumeration must find one.
    ASSERT_EQ(device_.Enumerate(list), 1);
    device_.SetDeviceInfo(list.front().data);
    ASSERT_TRUE(device_.Open(&ui_));
    ASSERT_TRUE(device_.RefreshFormat(&ui_));
    capture_.SetDevice(&device_);
    // The capture thread is sized from the format the device reported.
    capture_.SetFrameSize(device_.GetWidth(), device_.GetHeight());
  }
  // Stops the capture thread before the fixture's members go away.
  void TearDown() override { capture_.RequestStop(); }

  template <typename Done>
  bool WaitGrabbed(Done done) {
    // The predicate is checked under the frame lock, as the capture thread changes these values
    // while holding it.
    std::unique_lock lock(capture_.FrameLock());
    return capture_.FrameGrabbed().wait_for(lock, kPatience, done);
  }
  // Sends pictures until one has come through the capture thread.
  bool DeliverPicture() {
    const long long frames = capture_.Frames();
    // One YUYV frame of 8 by 6 pixels, every byte 128.
    const std::vector<std::uint8_t> grey(test::CFakeV4l2Port::ImageBytes(V4L2_PIX_FMT_YUYV, 8, 6, 0), 128);
    // Up to 1000 rounds of 20 ms, about the same 20-second bound as kPatience.
    for (int tries = 0; tries < 1000; ++tries) {
      port_.Send(3, grey);
      std::unique_lock lock(capture_.FrameLock());
      if (capture_.FrameGrabbed().wait_for(lock, 20ms, [&] { return capture_.Frames() > frames; })) return true;
    }
    return false;
  }
  void Advance(std::int64_t ms) {
    // ClockMoved lets the capture thread look at the clock again, so a thread waiting out a pause
    // notices the time has passed.
    clock_.Advance(ms);
    capture_.ClockMoved();
  }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  test::FakeCamera camera_ = test::MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}});
  test::CFakeV4l2Port port_;
  CV4l2Device device_{port_};
  // Starts well above zero, so that pauses are measured from a failure, not from the clock's
  // origin.
  CManualClock clock_{50000};
  CManualEvent framesFlowing_;
  CCaptureThread capture_{framesFlowing_, &ui_, clock_};
};

TEST_F(V4l2ReopenTest, AnUnpluggedCameraIsReopenedWhenItIsPluggedInAgain) {
  ASSERT_TRUE(capture_.Run());
  ASSERT_TRUE(DeliverPicture());

  port_.Unplug(3);
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.GrabResult() == kGrabLost; }));
  EXPECT_EQ(port_.OpenDescriptors(), 0) << "the lost camera's node was closed";

  Advance(1000);  // the first try finds nothing
  // Run counts as the first start; the failed try after the one-second pause is the second.
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.Starts() >= 2; }));
  port_.Plug(3, camera_);
  // The second pause is counted from that failed try, so 1999 ms are one short of it.
  Advance(1999);
  EXPECT_FALSE(port_.Streaming(3)) << "the second pause is two seconds";
  Advance(1);
  ASSERT_TRUE(DeliverPicture());
  EXPECT_TRUE(port_.Streaming(3));
}

TEST_F(V4l2ReopenTest, ACameraThatNeverComesBackNeverHoldsUpTheStop) {
  ASSERT_TRUE(capture_.Run());
  ASSERT_TRUE(DeliverPicture());
  port_.Unplug(3);
  ASSERT_TRUE(WaitGrabbed([&] { return capture_.GrabResult() == kGrabLost; }));
  Advance(1000);
  capture_.RequestStop();
  // RequestStop returns only after the loop has ended, even while the thread is waiting out a
  // pause.
  EXPECT_FALSE(capture_.LoopRunning());
  EXPECT_EQ(port_.OpenDescriptors(), 0);
}

}  // namespace
}  // namespace korvan
