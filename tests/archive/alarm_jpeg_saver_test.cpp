#include "archive/alarm_jpeg_saver.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/pre_alarm_ring.h"
#include "common/camera_frames.h"
#include "image/frame_cache.h"
#include "image/still_picture.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

// The main window's clock: the timer host's, its wall time moving with its milliseconds.
class AlarmJpegSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.Allocate(32, 24));
    still_.SetCache(&frames_);
    ASSERT_TRUE(still_.Allocate(32, 24));
    timers_.ManualClock().SetWall(wallBase_);
    timers_.Advance(10000);
  }

  WallTime Wall() const { return wallBase_ + std::chrono::milliseconds(timers_.NowMs()); }

  // A frame reaches the processing thread's consumers.
  void NewFrame(std::uint8_t shade) {
    test::Paint(frame_, {shade, shade, shade});
    ring_.Feed(test::FrameOf(frame_));
    still_.Offer(test::FrameOf(frame_));
  }

  bool Start(const std::string& jpgDir, CPreAlarmRing* ring = nullptr) {
    return saver_.StartAlarmSaving(jpgDir, 500, 60, ring,
                                   [this](const std::string& path) { handedOn_.push_back(path); });
  }

  test::CScopedTimeZone zone_{"UTC0"};
  test::CTempDir temp_;
  const std::string jpgDir_ = temp_.File("jpg/CAM1") + "/";
  const WallTime wallBase_ = test::UtcTime(2024, 5, 17, 9, 0, 0);
  CManualTimerHost timers_;
  CFrameImage frame_;
  CFrameCache frames_;
  CStillPicture still_;
  CPreAlarmRing ring_{timers_.Clock()};
  CAlarmJpegSaver saver_{timers_, frames_};
  std::vector<std::string> handedOn_;
};

TEST_F(AlarmJpegSaverTest, SavesANewFramePerTickAfterThePreAlarmFrames) {
  ASSERT_TRUE(ring_.SetUp(3, 100, 60, 32, 24));
  for (int i = 0; i < 5; ++i) {
    NewFrame(static_cast<std::uint8_t>(i * 20));
    timers_.Advance(200);
  }
  ASSERT_TRUE(Start(jpgDir_, &ring_));  // at 09:00:11
  const std::string dir = jpgDir_ + "20240517_090011/";
  EXPECT_EQ(saver_.Directory(), dir);
  EXPECT_EQ(timers_.TimerInterval(kAlarmJpegTimerId), 500u);
  ring_.WaitForWriter();
  EXPECT_EQ(ring_.LastWrite().written, 3);

  // A camera with two frames a second: one picture per tick.
  for (int i = 0; i < 4; ++i) {
    NewFrame(200);
    timers_.Advance(500);
  }
  ASSERT_EQ(handedOn_.size(), 4u);
  EXPECT_EQ(handedOn_.front(), dir + "20240517_0900110500.jpg");
  EXPECT_EQ(handedOn_.back(), dir + "20240517_0900130000.jpg");
  // A stalled camera: nothing new, nothing saved.
  timers_.Advance(1500);
  EXPECT_EQ(handedOn_.size(), 4u);

  const std::vector<std::string> files = test::FileNames(dir);
  ASSERT_EQ(files.size(), 7u);
  for (std::size_t i = 0; i < handedOn_.size(); ++i) {
    EXPECT_EQ(dir + files[3 + i], handedOn_[i]) << "pre-alarm pictures sort first";
    EXPECT_TRUE(test::InspectJpegFile(handedOn_[i]).baseline);
  }

  saver_.StopAlarmSaving();
  EXPECT_FALSE(timers_.HasTimer(kAlarmJpegTimerId));
  EXPECT_FALSE(saver_.Saving());
}

TEST_F(AlarmJpegSaverTest, EachAlarmGetsADirectoryOfItsOwn) {
  ASSERT_TRUE(Start(jpgDir_));
  const std::string first = saver_.Directory();
  ASSERT_TRUE(Start(jpgDir_)) << "a running alarm keeps its directory";
  EXPECT_EQ(saver_.Directory(), first);
  saver_.StopAlarmSaving();
  timers_.Advance(60000);
  ASSERT_TRUE(Start(jpgDir_));
  EXPECT_EQ(saver_.Directory(), jpgDir_ + "20240517_090110/");
  EXPECT_NE(saver_.Directory(), first);
  EXPECT_TRUE(std::filesystem::is_directory(first));
  EXPECT_TRUE(std::filesystem::is_directory(saver_.Directory()));
}

// Lost pictures are not handed on; the loss and the recovery are told once each, and the alarm
// saves on throughout, so that its pictures are there again as soon as the archive takes them.
// A file where a directory belongs stops even root from writing.
TEST_F(AlarmJpegSaverTest, LostPicturesAreToldOnceAndSavingResumesWhenTheArchiveTakesThemAgain) {
  std::vector<std::string> told;
  saver_.SetFailureListener([&](const std::string& reason) { told.push_back(reason); });
  saver_.SetResumeListener([&] { told.push_back("resumed"); });
  const std::string blocked = temp_.File("blocked");
  ASSERT_TRUE(test::WriteTextFile(blocked, "x"));
  EXPECT_FALSE(Start(blocked + "/")) << "no directory for now";
  EXPECT_TRUE(saver_.Saving());
  EXPECT_TRUE(timers_.HasTimer(kAlarmJpegTimerId));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("cannot create directory " + blocked), std::string::npos) << told[0];
  for (std::uint8_t shade : {90, 120}) {
    NewFrame(shade);
    timers_.Advance(500);
  }
  EXPECT_TRUE(handedOn_.empty());
  EXPECT_EQ(saver_.FailedSaves(), 2);
  EXPECT_EQ(told.size(), 1u) << "one line for the loss, not one a picture";

  std::filesystem::remove(blocked);
  for (std::uint8_t shade : {150, 160}) {
    NewFrame(shade);
    timers_.Advance(500);
  }
  ASSERT_EQ(handedOn_.size(), 2u);
  EXPECT_EQ(handedOn_[0].rfind(saver_.Directory(), 0), 0u) << handedOn_[0];
  EXPECT_TRUE(test::InspectJpegFile(handedOn_[0]).baseline);
  EXPECT_EQ(told, (std::vector<std::string>{told[0], "resumed"}));

  // The alarm directory itself becomes unwritable in the next alarm, which tells its own loss.
  saver_.StopAlarmSaving();
  timers_.Advance(60000);
  ASSERT_TRUE(Start(jpgDir_));
  const std::string dir = saver_.Directory();
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(test::WriteTextFile(dir.substr(0, dir.size() - 1), "x"));
  for (std::uint8_t shade : {170, 180}) {
    NewFrame(shade);
    timers_.Advance(500);
  }
  ASSERT_EQ(told.size(), 3u);
  EXPECT_NE(told[2].find("Not a directory"), std::string::npos) << told[2];
  std::filesystem::remove(dir.substr(0, dir.size() - 1));
  NewFrame(190);
  timers_.Advance(500);
  EXPECT_EQ(told.back(), "resumed");
  EXPECT_EQ(test::FileNames(dir).size(), 1u);
}

// A full disk pauses the saving: no picture is begun, nor the frames from before the alarm; the
// loss is told once with the reason given, and saving picks up when room returns.
TEST_F(AlarmJpegSaverTest, PausedSavingWritesNothingAndSaysWhyOnce) {
  std::vector<std::string> told;
  saver_.SetFailureListener([&](const std::string& reason) { told.push_back(reason); });
  ASSERT_TRUE(ring_.SetUp(3, 100, 60, 32, 24));
  for (int i = 0; i < 3; ++i) {
    NewFrame(static_cast<std::uint8_t>(i * 20));
    timers_.Advance(200);
  }
  saver_.SetPaused(true, "No space left on device");
  ASSERT_TRUE(Start(jpgDir_, &ring_));
  for (std::uint8_t shade : {90, 120}) {
    NewFrame(shade);
    timers_.Advance(500);
  }
  EXPECT_TRUE(test::FileNames(saver_.Directory()).empty());
  EXPECT_TRUE(handedOn_.empty());
  EXPECT_EQ(told, std::vector<std::string>{"No space left on device"});

  saver_.SetPaused(false);
  NewFrame(150);
  timers_.Advance(500);
  ASSERT_EQ(handedOn_.size(), 1u);
  EXPECT_EQ(test::FileNames(saver_.Directory()).size(), 1u);
}

}  // namespace
}  // namespace korvan
