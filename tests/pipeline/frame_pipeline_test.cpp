#include "pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "capture/headless_capture_ui.h"
#include "common/temp_dir.h"
#include "detect/day_record.h"
#include "image/image_stamp.h"
#include "pipeline/live_frame.h"
#include "station/room_scene.h"
#include "station/scripted_device.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

// Only guards against a hang; no test depends on how fast anything is.
constexpr auto kPatience = 20s;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class FramePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pipeline_.Detector().SetMaskFileName(dir_.File("mask.dat"));
    pipeline_.StartThreads(dir_.File("detection.sch"));
    pipeline_.ApplyFrameSize(device_, false);
  }
  void TearDown() override {
    device_.RunFree();
    pipeline_.EndThreads();
  }

  CProcThread& Proc() { return pipeline_.Proc(); }

  // Starts a run and lets three dark frames through (the first two never reach processing).
  void Begin(bool showLive = false, bool recordVideo = true) {
    PipelineRun run;
    run.showLive = showLive;
    run.recordVideo = recordVideo;
    ASSERT_TRUE(pipeline_.BeginPipeline(device_, run));
    for (int i = 0; i < 3; ++i) device_.Push(kGrabFrame, Scene(false));
    ASSERT_TRUE(Proc().WaitProcessed(1, kPatience));
    processed_ = 1;
  }
  // Hands over one frame and waits until it has been processed.
  void Deliver(GrabOutcome result, test::CScriptedDevice::Painter painter) {
    device_.Push(result, std::move(painter));
    ASSERT_TRUE(Proc().WaitProcessed(++processed_, kPatience));
  }
  void DeliverUniform(std::uint8_t value) {
    device_.PushUniform(value);
    ASSERT_TRUE(Proc().WaitProcessed(++processed_, kPatience));
  }
  static test::CScriptedDevice::Painter Scene(bool intruder) { return test::RoomScene(intruder); }
  // The video picture's pixels, with its lock held; the scripted device's frames are BGR.
  ConstBgrView VideoPixels() {
    const CCameraFrame* frame = pipeline_.Video().Frame();
    EXPECT_NE(frame, nullptr);
    return frame != nullptr ? frame->BgrPixels() : ConstBgrView{};
  }
  std::uint8_t StillValue() {
    const CachedPicture newest = pipeline_.Frames().Bgr();
    EXPECT_TRUE(newest.picture);
    return newest.picture ? newest.picture->Row(kHeight / 2)[kWidth / 2 * 3] : 0;
  }

  test::CTempDir dir_;
  CHeadlessCaptureUi ui_;
  CImageStamp stamp_;
  CLiveFrame live_;
  test::CScriptedDevice device_{kWidth, kHeight};
  CFramePipeline pipeline_{&ui_, stamp_, &live_};
  std::int64_t processed_ = 0;
};

TEST_F(FramePipelineTest, EveryNewFrameReachesTheConsumersOnce) {
  Begin();
  for (int value = 4; value <= 12; ++value) {
    const std::uint64_t before = pipeline_.Frames().Newest();
    DeliverUniform(static_cast<std::uint8_t>(value));
    const CachedPicture newest = pipeline_.Frames().Bgr();
    ASSERT_TRUE(newest.picture);
    EXPECT_EQ(newest.frame, before + 1);
    EXPECT_EQ(newest.picture->Row(5)[7], value);
    std::lock_guard video(pipeline_.Video().Lock());
    EXPECT_TRUE(pipeline_.Video().IsNew());
    EXPECT_EQ(VideoPixels().Row(47)[191], value);
  }
  // Twelve frames were grabbed and the capture thread waits for the next: each frame from the
  // third on was processed exactly once.
  device_.WaitEntered(13);
  EXPECT_EQ(Proc().ProcessedFrames(), 10);
  EXPECT_EQ(Proc().DetectedFrames(), 10);
  device_.RunFree();
  pipeline_.HaltPipeline();
  EXPECT_FALSE(Proc().LoopRunning());
  EXPECT_FALSE(pipeline_.Capture().LoopRunning());
}

TEST_F(FramePipelineTest, WithoutAVideoLogNoFrameIsCopiedForIt) {
  Begin(/*showLive=*/false, /*recordVideo=*/false);
  DeliverUniform(7);
  EXPECT_EQ(StillValue(), 7);
  std::lock_guard video(pipeline_.Video().Lock());
  EXPECT_FALSE(pipeline_.Video().IsNew());
  EXPECT_EQ(pipeline_.Video().Frame(), nullptr);
}

TEST_F(FramePipelineTest, FirstTwoGrabsDoNotWakeTheProcessingThread) {
  ASSERT_TRUE(pipeline_.BeginPipeline(device_, PipelineRun{}));
  for (int grab = 1; grab <= 3; ++grab) {
    device_.WaitEntered(grab);
    EXPECT_FALSE(Proc().FramesFlowing().IsSet()) << "before grab " << grab;
    device_.PushUniform(0);
  }
  device_.WaitEntered(4);
  EXPECT_TRUE(Proc().FramesFlowing().IsSet());
  EXPECT_TRUE(pipeline_.WaitForFrames(0ms));
  device_.RunFree();
  pipeline_.HaltPipeline();
  EXPECT_FALSE(Proc().FramesFlowing().IsSet()) << "reset when the capture loop ends";
}

TEST_F(FramePipelineTest, ASlowSourcesOnlyPictureIsProcessedThoughLaterGrabsFindNothing) {
  // Its one picture comes with the first grab; the grabs that wake processing find nothing new.
  ASSERT_TRUE(pipeline_.BeginPipeline(device_, PipelineRun{}));
  device_.PushUniform(9);
  device_.Push(kGrabNoFrameYet, {});
  device_.Push(kGrabNoFrameYet, {});
  ASSERT_TRUE(Proc().WaitProcessed(1, kPatience));
  EXPECT_EQ(Proc().DetectedFrames(), 1);
  EXPECT_EQ(StillValue(), 9);
  // Once processed it is not handed on again.
  const std::uint64_t newest = pipeline_.Frames().Newest();
  device_.Push(kGrabNoFrameYet, {});
  ASSERT_TRUE(Proc().WaitProcessed(2, kPatience));
  EXPECT_EQ(Proc().DetectedFrames(), 1);
  EXPECT_EQ(pipeline_.Frames().Newest(), newest);
}

TEST_F(FramePipelineTest, SlowConsumerMissesFramesWhileDetectionGoesOn) {
  Begin();
  DeliverUniform(5);
  {
    // The video log is busy with the picture for as long as this lock is held.
    std::lock_guard busy(pipeline_.Video().Lock());
    for (int value = 6; value <= 9; ++value) DeliverUniform(static_cast<std::uint8_t>(value));
    EXPECT_EQ(VideoPixels().Row(0)[0], 5);
  }
  EXPECT_EQ(Proc().DetectedFrames(), 6);
  EXPECT_EQ(StillValue(), 9) << "the other consumers got every frame";
  DeliverUniform(10);
  std::lock_guard video(pipeline_.Video().Lock());
  EXPECT_EQ(VideoPixels().Row(0)[0], 10);
}

TEST_F(FramePipelineTest, HoldCounterFollowsTheMotionRegions) {
  Begin();
  int expected = 0;
  bool sawMotion = false;
  // Quiet, a bright square appears and stays for two frames, then quiet again.
  for (int i = 0; i < 16; ++i) {
    Deliver(kGrabFrame, Scene(i >= 4 && i < 6));
    // The processing thread waits for the next frame, so its detector can be read here.
    const int regions = pipeline_.Detector().CountRegions();
    sawMotion = sawMotion || regions > 0;
    expected = regions > 0 ? kMotionHoldFrames : std::max(expected - 1, 0);
    ASSERT_EQ(Proc().motionHold.load(), expected) << "frame " << i;
    EXPECT_TRUE(Proc().detecting.load());
  }
  EXPECT_TRUE(sawMotion);
  EXPECT_EQ(expected, 0);
}

TEST_F(FramePipelineTest, ARunSeesMotionFromItsSecondPicture) {
  // The detection picture of this fresh pipeline is black: a detector seeded from it would
  // see nothing for a hundred pictures or more.
  Begin();
  EXPECT_EQ(Proc().motionHold.load(), 0) << "the first picture is the scene itself";
  Deliver(kGrabFrame, Scene(true));
  EXPECT_EQ(Proc().motionHold.load(), kMotionHoldFrames);
}

// A source with nothing new keeps the motion of its last picture; a failing one wears it down.
// Neither hands the stale picture on.
class FramePipelineEmptyGrabTest : public FramePipelineTest,
                                   public ::testing::WithParamInterface<GrabOutcome> {};

TEST_P(FramePipelineEmptyGrabTest, HandsNothingOnAndKeepsOrCountsTheHold) {
  const bool countsDown = GetParam() == kGrabFault;
  Begin();
  Deliver(kGrabFrame, Scene(false));
  Deliver(kGrabFrame, Scene(true));
  ASSERT_EQ(Proc().motionHold.load(), kMotionHoldFrames) << "the square is motion";
  const std::int64_t detected = Proc().DetectedFrames();
  const std::uint64_t newest = pipeline_.Frames().Newest();
  for (int grab = 1; grab <= kMotionHoldFrames; ++grab) {
    Deliver(GetParam(), {});
    EXPECT_EQ(Proc().motionHold.load(), countsDown ? kMotionHoldFrames - grab : kMotionHoldFrames);
  }
  EXPECT_EQ(pipeline_.Frames().Newest(), newest) << "no stale picture handed on";
  EXPECT_EQ(Proc().DetectedFrames(), detected);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FramePipelineEmptyGrabTest,
                         ::testing::Values(kGrabNoFrameYet, kGrabFault),
                         [](const auto& param) { return param.param == kGrabFault ? "Fault" : "NoFrameYet"; });

TEST_F(FramePipelineTest, SwitchesStopDetectionAndClearTheHold) {
  Begin();
  Deliver(kGrabFrame, Scene(true));
  ASSERT_GT(Proc().motionHold.load(), 0);
  const std::int64_t detected = Proc().DetectedFrames();

  Proc().motionEnabled = false;
  Deliver(kGrabFrame, Scene(false));
  EXPECT_EQ(Proc().motionHold.load(), 0);
  EXPECT_TRUE(Proc().detecting.load()) << "detection switched off by hand still counts as detecting";
  EXPECT_EQ(Proc().DetectedFrames(), detected);

  Proc().motionEnabled = true;
  Proc().detectionEnabled = false;
  Deliver(kGrabFrame, Scene(true));
  EXPECT_FALSE(Proc().detecting.load());
  EXPECT_EQ(Proc().motionHold.load(), 0);
  EXPECT_EQ(Proc().DetectedFrames(), detected);
}

TEST_F(FramePipelineTest, OutsideTheDetectionScheduleNothingIsDetected) {
  pipeline_.EndThreads();
  CWeekSchedule off;
  DayMinutes none{};
  for (int day = 0; day < kWeekdayCount; ++day) ASSERT_TRUE(off.SetWeekday(day, none));
  ASSERT_TRUE(off.Save(dir_.File("off.sch")));
  pipeline_.StartThreads(dir_.File("off.sch"));
  pipeline_.ApplyFrameSize(device_, false);
  Begin();
  Deliver(kGrabFrame, Scene(true));
  EXPECT_FALSE(Proc().detecting.load());
  EXPECT_EQ(Proc().motionHold.load(), 0);
  EXPECT_EQ(Proc().DetectedFrames(), 0);
  EXPECT_EQ(StillValue(), 20) << "pictures are still taken";
}

TEST_F(FramePipelineTest, LiveViewGetsATintedCopyAtItsOwnPace) {
  pipeline_.Detector().EditableMask()->FillRect(0, 0, 8, 8, kMaskIgnored);
  Begin(/*showLive=*/true);
  live_.Take([](const CFrameImage&, bool) {});
  DeliverUniform(200);
  DeliverUniform(201);  // the view has not painted yet: this frame is not copied for it
  int painted = 0;
  EXPECT_TRUE(live_.Take([&](const CFrameImage& picture, bool) {
    ++painted;
    EXPECT_EQ(picture.Row(2)[2 * 3], 0) << "ignored region tinted";
    EXPECT_EQ(picture.Row(2)[2 * 3 + 1], 200);
    EXPECT_EQ(picture.Row(20)[20 * 3], 200);
  }));
  EXPECT_FALSE(live_.Take([&](const CFrameImage&, bool) { ++painted; }));
  EXPECT_EQ(painted, 1);
  const CachedPicture still = pipeline_.Frames().Bgr();
  ASSERT_TRUE(still.picture);
  EXPECT_EQ(still.picture->Row(2)[2 * 3], 201) << "saved pictures are never tinted";

  pipeline_.SetPreviewVisible(false);
  DeliverUniform(202);
  EXPECT_FALSE(live_.Take([](const CFrameImage&, bool) {}));
}

TEST_F(FramePipelineTest, ZeroFrameSizeLeavesNothingToGrabOrDetect) {
  // A camera that reports 0 x 0 takes the detection picture away, and with it the detector's
  // picture size: nothing may start on a stale picture afterwards.
  test::CScriptedDevice sizeless(0, 0);
  pipeline_.ApplyFrameSize(sizeless, false);
  EXPECT_FALSE(pipeline_.HasFrameSize());
  EXPECT_TRUE(Proc().SmallImage().Empty());
  EXPECT_EQ(pipeline_.Detector().EditableMask(), nullptr) << "no picture size to edit a mask for";
  std::vector<std::uint8_t> grey(16 * 16, 0);
  EXPECT_EQ(pipeline_.Detector().Start(GreyView{grey.data(), 16, 16, 16}), 0) << "no picture size to start on";
  EXPECT_FALSE(pipeline_.BeginPipeline(sizeless, PipelineRun{})) << "it still reports no size";
  EXPECT_FALSE(Proc().LoopRunning());
  EXPECT_FALSE(pipeline_.Capture().LoopRunning());

  pipeline_.ApplyFrameSize(device_, false);
  ASSERT_TRUE(pipeline_.HasFrameSize());
  Begin();
  Deliver(kGrabFrame, Scene(true));
  EXPECT_EQ(Proc().motionHold.load(), kMotionHoldFrames) << "a size again: detection works again";
}

TEST_F(FramePipelineTest, StopEndsBothLoopsAtAnyMoment) {
  device_.RunFree();
  for (int round = 0; round < 24; ++round) {
    ASSERT_TRUE(pipeline_.BeginPipeline(device_, PipelineRun{}));
    switch (round % 4) {
      case 0: break;  // before either loop has begun
      case 1: pipeline_.WaitForFrames(kPatience); break;
      case 2: Proc().WaitProcessed(3, kPatience); break;
      case 3:
        pipeline_.EndThreads();
        pipeline_.StartThreads(dir_.File("detection.sch"));
        pipeline_.ApplyFrameSize(device_, false);
        continue;
    }
    pipeline_.HaltPipeline();
    EXPECT_FALSE(Proc().LoopRunning());
    EXPECT_FALSE(pipeline_.Capture().LoopRunning());
  }
}

TEST_F(FramePipelineTest, StopWhileWaitingForFramesThatNeverCome) {
  // A device of the right size whose Start fails (the base's does): its grabs fail slowly.
  class CUnstartable final : public CCaptureDevice {
   public:
    CUnstartable() {
      width_ = kWidth;
      height_ = kHeight;
    }
  } unstartable;
  ASSERT_TRUE(pipeline_.BeginPipeline(unstartable, PipelineRun{}));
  pipeline_.HaltPipeline();
  EXPECT_FALSE(Proc().LoopRunning());
  EXPECT_EQ(Proc().ProcessedFrames(), 0);
}

TEST(FramePipelineSizeTest, DetectionScaleFollowsFrameWidthAndSetting) {
  struct Case {
    int width;
    bool smallImage;
    int scale;
  };
  test::CTempDir dir;
  CHeadlessCaptureUi ui;
  CImageStamp stamp;
  CFramePipeline pipeline(&ui, stamp, nullptr);
  pipeline.Detector().SetMaskFileName(dir.File("mask.dat"));
  pipeline.StartThreads(dir.File("detection.sch"));
  for (const Case& c : {Case{319, true, 1}, Case{320, true, 2}, Case{639, true, 2},
                        Case{640, true, 4}, Case{1280, false, 1}, Case{320, false, 1}}) {
    test::CScriptedDevice device(c.width, 240);
    pipeline.ApplyFrameSize(device, c.smallImage);
    EXPECT_EQ(pipeline.Proc().Scale(), c.scale) << c.width;
    EXPECT_EQ(pipeline.Proc().SmallImage().Width(), c.width / c.scale);
    EXPECT_EQ(pipeline.Detector().Width(), c.width / c.scale);
    EXPECT_EQ(pipeline.Detector().Height(), 240 / c.scale);
    EXPECT_EQ(pipeline.Capture().FrameWidth(), c.width);
  }
  pipeline.SetPreviewVisible(true);
  EXPECT_FALSE(pipeline.Proc().previewVisible.load()) << "nothing is copied for display without a view";
}

}  // namespace
}  // namespace korvan
