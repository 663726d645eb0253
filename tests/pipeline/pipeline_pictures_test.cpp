// The pipeline fed by the picture-file source: still pictures saved from it and the frames kept
// before an alarm, as they end up in an alarm directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

#include "archive/alarm_jpeg_saver.h"
#include "archive/archive_test_support.h"
#include "capture/file_image_device.h"
#include "capture/headless_capture_ui.h"
#include "image/frame_jpeg.h"
#include "image/image_stamp.h"
#include "pipeline/frame_pipeline.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // hang guard only
constexpr std::uint8_t kGrey = 90;

class PipelinePicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileImageSettings settings;
    settings.fileName = dir_.File("camera.jpg");
    settings.deleteAfterLoad = false;
    settings.sizeX = 320;
    settings.sizeY = 240;
    WriteFrame(1);
    device_.SetDeviceInfo(settings);
    ASSERT_TRUE(device_.Open(&ui_));
    ImageSettings image;
    image.stampEnable = true;
    stamp_.SetSettings(image);
    pipeline_.Detector().SetMaskFileName(dir_.File("mask.dat"));
    pipeline_.StartThreads(dir_.File("detection.sch"));
    pipeline_.ApplyFrameSize(device_, true);
  }
  void TearDown() override { pipeline_.EndThreads(); }

  // A grey picture with `marker` in its top-left corner, written as the camera's next frame.
  void WriteFrame(std::uint8_t marker) {
    CFrameImage frame;
    ASSERT_TRUE(frame.Allocate(320, 240));
    test::Paint(frame, {kGrey, kGrey, kGrey});
    for (int y = 0; y < 16; ++y) std::fill_n(frame.Row(y), 16 * 3, marker);
    ASSERT_TRUE(EncodeToFile(frame, dir_.File("camera.jpg"), 95));
  }
  // Writes the next frame and waits until the pipeline's newest frame is it.
  void Feed(std::uint8_t marker) {
    const std::uint64_t before = pipeline_.Frames().Newest();
    for (int tries = 0; tries < 100; ++tries) {
      // Two versions written within one tick of the file system's clock may look alike to the
      // source (same inode number reused, same size, same times); a fresh write tells them apart.
      if (tries % 4 == 0) WriteFrame(marker);
      const std::int64_t seen = pipeline_.Proc().ProcessedFrames();
      const CachedPicture newest = pipeline_.Frames().Bgr();
      if (newest.picture && newest.frame > before && std::abs(newest.picture->Row(4)[4 * 3] - marker) < 5) {
        return;
      }
      ASSERT_TRUE(pipeline_.Proc().WaitProcessed(seen + 1, kPatience));
    }
    FAIL() << "frame " << int{marker} << " never arrived";
  }

  test::CTempDir dir_;
  test::CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  CHeadlessCaptureUi ui_;
  CFileImageDevice device_;
  CImageStamp stamp_{[] { return StampTime{2024, 6, 1, 8, 0, 0}; }};
  // The one clock of pipeline and saver; the test moves it between frames, so that they are far
  // enough apart for the ring and every picture gets a name of its own.
  CManualTimerHost timers_;
  CFramePipeline pipeline_{&ui_, stamp_, nullptr, timers_.Clock()};
};

TEST_F(PipelinePicturesTest, StillSaveIsAStampedBaselineJpegOfTheFrame) {
  ASSERT_TRUE(pipeline_.BeginPipeline(device_, PipelineRun{}));
  Feed(200);
  const std::string path = dir_.File("still.jpg");
  ASSERT_TRUE(pipeline_.SaveStillImage(path, 90));

  const test::JpegFacts facts = test::InspectJpegFile(path);
  EXPECT_TRUE(facts.baseline);
  EXPECT_EQ(facts.subsampling, TJSAMP_420);
  EXPECT_EQ(facts.width, 320);
  EXPECT_EQ(facts.height, 240);
  CFrameImage saved;
  ASSERT_TRUE(DecodeJpegFile(path, saved));
  // "01;06;2024" starts at the bottom right: the first '0' has its top bar at (212, 191).
  EXPECT_GT(saved.Row(191)[212 * 3 + 1], 200);
  EXPECT_NEAR(saved.Row(100)[100 * 3 + 1], kGrey, 6) << "the rest is the frame";
  EXPECT_NEAR(saved.Row(4)[4 * 3], 200, 12);

  // The stamp went into the saved copy only: the shared picture stays as the camera gave it.
  const CachedPicture shared = pipeline_.Frames().Bgr();
  ASSERT_TRUE(shared.picture);
  EXPECT_NEAR(shared.picture->Row(191)[212 * 3 + 1], kGrey, 6);
}

TEST_F(PipelinePicturesTest, PreAlarmPicturesSortBeforeTheAlarmsOwn) {
  PipelineRun run;
  run.keepPreAlarm = true;
  run.archive.maxImages = 3;
  run.archive.timeBetweenMs = 10;
  run.archive.quality = 60;
  ASSERT_TRUE(pipeline_.BeginPipeline(device_, run));
  for (std::uint8_t marker = 10; marker < 70; marker += 10) {
    Feed(marker);
    timers_.Advance(20);
  }

  CAlarmJpegSaver saver(timers_, pipeline_.Frames());
  std::set<std::string> alarmPictures;
  ASSERT_TRUE(saver.StartAlarmSaving(dir_.File("jpg") + "/", 500, 60, &pipeline_.Ring(),
                                     [&](const std::string& path) { alarmPictures.insert(path); }));
  pipeline_.Ring().WaitForWriter();
  for (std::uint8_t marker = 100; marker < 130; marker += 10) {
    Feed(marker);
    timers_.Advance(500);
  }
  saver.StopAlarmSaving();

  const std::string alarmDir = saver.Directory();
  std::vector<std::string> preAlarm;
  std::vector<std::string> alarm;
  for (const std::string& name : test::FileNames(alarmDir)) {
    (alarmPictures.count(alarmDir + name) != 0 ? alarm : preAlarm).push_back(name);
  }
  EXPECT_EQ(preAlarm.size(), 3u) << "at most JPGMaxImages frames before the alarm";
  EXPECT_EQ(alarm.size(), 3u);
  ASSERT_FALSE(preAlarm.empty());
  ASSERT_FALSE(alarm.empty());
  EXPECT_LT(preAlarm.back(), alarm.front());
  for (const std::string& name : preAlarm) {
    EXPECT_TRUE(test::InspectJpegFile(alarmDir + name).baseline) << name;
  }
}

}  // namespace
}  // namespace korvan
