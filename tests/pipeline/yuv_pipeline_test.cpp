// A camera that hands over I420 frames, as a network camera's decoder does: detection sees the
// luminance, and every consumer that takes a picture gets the colours the decoder's matrix gives.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "capture/headless_capture_ui.h"
#include "common/temp_dir.h"
#include "image/frame_cache.h"
#include "image/image_stamp.h"
#include "image/yuv_to_bgr.h"
#include "pipeline/frame_pipeline.h"
#include "pipeline/live_frame.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // hang guard only

// One solid colour as the values of the Y, U and V planes of an I420 frame.
struct Yuv {
  std::uint8_t y, u, v;
};

// Delivers one uniform I420 frame for each colour pushed; waits for the next otherwise.
class CYuvCamera : public CCaptureDevice {
 public:
  // Fixes the frame size and marks the device ready, so the pipeline can size itself without a
  // real source.
  CYuvCamera(int width, int height) {
    width_ = width;
    height_ = height;
    ready_ = true;
  }
  bool Start(ICaptureUi* parent) override {
    if (!CanStart(parent)) return false;
    started_ = true;
    return true;
  }
  bool Stop() override {
    started_ = false;
    return true;
  }
  // Blocks until a colour is queued or WakeGrab is called; a wake with nothing queued returns
  // kGrabNoFrameYet, which gives a halting pipeline its grab back.
  GrabOutcome Grab(CCameraFrame& frame) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return woken_ || !colours_.empty(); });
    // Cleared under the lock, so each WakeGrab ends at most one wait.
    woken_ = false;
    if (colours_.empty()) return kGrabNoFrameYet;
    const Yuv colour = colours_.front();
    colours_.pop_front();
    if (!PrepareFrame(frame, PixelFormat::kI420)) return kGrabFault;
    const std::uint8_t values[3] = {colour.y, colour.u, colour.v};
    for (int plane = 0; plane < 3; ++plane) {
      for (int row = 0; row < frame.PlaneRows(plane); ++row) {
        // Filled row by row because a plane's stride may be wider than the bytes of its row.
        std::memset(frame.PlaneData(plane) + static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.Plane(plane).stride),
                    values[plane], frame.PlaneRowBytes(plane));
      }
    }
    // Every consumer's colours are checked against this BT.601 matrix.
    frame.SetMatrix(YuvMatrix::kBt601);
    return kGrabFrame;
  }
  void WakeGrab() override {
    std::lock_guard guard(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void Push(Yuv colour) {
    std::lock_guard guard(mutex_);
    colours_.push_back(colour);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Yuv> colours_;
  bool woken_ = false;
};

TEST(YuvPipelineTest, DetectionSeesTheLumaAndPicturesTheDecodersColours) {
  test::CTempDir dir;
  CHeadlessCaptureUi ui;
  CImageStamp stamp;
  CLiveFrame live;
  CYuvCamera camera(320, 240);
  CFramePipeline pipeline(&ui, stamp, &live);
  pipeline.Detector().SetMaskFileName(dir.File("mask.dat"));
  pipeline.StartThreads(dir.File("detection.sch"));
  pipeline.ApplyFrameSize(camera, /*smallImage=*/true);
  // A small image with a 320-pixel-wide frame gives scale 2, so detection works on a 160 by 120
  // picture.
  ASSERT_EQ(pipeline.Proc().Scale(), 2);
  PipelineRun run;
  run.showLive = true;
  run.recordVideo = true;
  ASSERT_TRUE(pipeline.BeginPipeline(camera, run));
  // Grey frames for the pipeline to start on; only the count of processed frames is awaited.
  for (int i = 0; i < 3; ++i) camera.Push({60, 128, 128});
  ASSERT_TRUE(pipeline.Proc().WaitProcessed(1, kPatience));
  // Empties the live view of the grey frames, so that the later Take finds the red one.
  live.Take([](const CFrameImage&, bool) {});

  const Yuv red{81, 90, 240};
  camera.Push(red);
  ASSERT_TRUE(pipeline.Proc().WaitProcessed(2, kPatience));
  // The expected colour comes from the same conversion with the same matrix, so each consumer is
  // compared with it rather than with fixed numbers.
  const BgrPixel expected = YuvToBgr(red.y, red.u, red.v, YuvMatrix::kBt601);
  const auto ExpectColour = [&](const CFrameImage& picture, const char* who) {
    ASSERT_EQ(picture.Width(), 320) << who;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 239}, std::pair{160, 120}}) {
      const std::uint8_t* pixel = picture.Row(y) + x * 3;
      EXPECT_EQ((BgrPixel{pixel[0], pixel[1], pixel[2]}), expected) << who << " at " << x << "," << y;
    }
  };

  const GreyView grey = pipeline.Proc().SmallImage().View();
  ASSERT_EQ(grey.width, 160);
  for (int y = 0; y < grey.height; ++y) {
    // Detection reads the Y plane, so every pixel of its small picture holds the red colour's Y
    // value unchanged.
    for (int x = 0; x < grey.width; ++x) ASSERT_EQ(grey.Row(y)[x], red.y) << x << "," << y;
  }
  // The frame cache converts only when Bgr is first called, which has not happened yet.
  EXPECT_EQ(pipeline.Frames().Counted().conversions, 0u) << "nobody asked for the frame's colours yet";
  const CachedPicture still = pipeline.Frames().Bgr();
  ASSERT_TRUE(still.picture);
  ExpectColour(*still.picture, "frame cache");
  CFrameImage video;
  ASSERT_TRUE(pipeline.Video().CopyNewest(video));
  ExpectColour(video, "video picture");
  EXPECT_TRUE(live.Take([&](const CFrameImage& picture, bool) { ExpectColour(picture, "live view"); }));

  // Grab is waiting for a colour that will never come; waking it lets the capture thread return
  // before the pipeline halts.
  camera.WakeGrab();
  pipeline.HaltPipeline();
  pipeline.EndThreads();
}

}  // namespace
}  // namespace korvan
