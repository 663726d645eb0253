// Cost of the frame pipeline from a delivered frame to the motion hold counter: the hand-over to
// the processing thread, the grey reduction, the detection and, with a live view, the tinted
// display picture. A synthetic camera paints a scene with a moving square, in BGR (as the picture
// sources decode it) or in I420 (as a network camera's decoder gives it), either as fast as the
// pipeline takes frames (throughput) or paced at 30 frames per second (the share of one core a
// real camera stream costs). The painting is part of the cost, as a device's decoding would be.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

#include "capture/capture_device.h"
#include "capture/headless_capture_ui.h"
#include "image/image_stamp.h"
#include "pipeline/frame_pipeline.h"
#include "pipeline/live_frame.h"

namespace korvan {
namespace {

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A camera with a grey gradient background and a bright square crossing it.
class SyntheticCamera : public CCaptureDevice {
 public:
  SyntheticCamera(int width, int height, int framesPerSecond, PixelFormat format)
      : fps_(framesPerSecond), format_(format) {
    width_ = width;
    height_ = height;
    ready_ = true;
  }
  bool Start(ICaptureUi* parent) override {
    if (!CanStart(parent)) return false;
    started_ = true;
    next_ = std::chrono::steady_clock::now();
    return true;
  }
  bool Stop() override {
    started_ = false;
    return true;
  }
  GrabOutcome Grab(CCameraFrame& frame) override {
    if (!PrepareFrame(frame, format_)) return kGrabFault;
    if (fps_ > 0) {
      next_ += std::chrono::microseconds(1000000 / fps_);
      std::this_thread::sleep_until(next_);
    }
    const int square = height_ / 4;
    const int left = (frame_ * 7) % std::max(1, width_ - square);
    // BGR pixels are 3 bytes, the luminance plane's 1.
    const int bytesPerPixel = format_ == PixelFormat::kBgr24 ? 3 : 1;
    for (int y = 0; y < height_; ++y) {
      std::uint8_t* row = frame.PlaneData(0) + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Plane(0).stride);
      std::memset(row, 60 + y % 64, static_cast<std::size_t>(width_ * bytesPerPixel));
      if (y >= height_ / 3 && y < height_ / 3 + square) {
        std::memset(row + left * bytesPerPixel, 230, static_cast<std::size_t>(square * bytesPerPixel));
      }
    }
    for (int plane = 1; plane < frame.PlaneCount(); ++plane) {
      for (int y = 0; y < frame.PlaneRows(plane); ++y) {
        std::memset(frame.PlaneData(plane) + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Plane(plane).stride),
                    128, frame.PlaneRowBytes(plane));
      }
    }
    ++frame_;
    return kGrabFrame;
  }

 private:
  int fps_;
  PixelFormat format_;
  int frame_ = 0;
  std::chrono::steady_clock::time_point next_;
};

// Arguments: width, height, frames per second (0: unpaced), live view (0/1), small image (0/1),
// I420 frames (0: BGR).
void BM_Pipeline(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const bool showLive = state.range(3) != 0;
  CHeadlessCaptureUi ui;
  CImageStamp stamp;
  CLiveFrame live;
  // The view paints at once, so every frame is copied and tinted for it: the worst case.
  live.SetNotify([&live] { live.Take([](const CFrameImage&, bool) {}); });
  SyntheticCamera camera(width, height, static_cast<int>(state.range(2)),
                         state.range(5) != 0 ? PixelFormat::kI420 : PixelFormat::kBgr24);
  CFramePipeline pipeline(&ui, stamp, &live);
  pipeline.Detector().SetMaskFileName("/nonexistent/mask.dat");
  pipeline.StartThreads("/nonexistent/detection.sch");
  pipeline.ApplyFrameSize(camera, state.range(4) != 0);
  pipeline.Detector().EditableMask()->FillRect(0, 0, width / 8, height / 8, kMaskIgnored);

  std::int64_t frames = 0;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    PipelineRun run;
    run.showLive = showLive;
    pipeline.BeginPipeline(camera, run);
    pipeline.WaitForFrames(std::chrono::seconds(10));
    const std::int64_t first = pipeline.Proc().ProcessedFrames();
    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    pipeline.Proc().WaitProcessed(first + 60, std::chrono::seconds(60));
    cpu += ProcessCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    frames += pipeline.Proc().ProcessedFrames() - first;
    pipeline.HaltPipeline();
  }
  state.counters["fps"] = static_cast<double>(frames) / wall;
  state.counters["cpu_us_per_frame"] = cpu * 1e6 / static_cast<double>(frames);
  state.counters["core_share_pct"] = 100.0 * cpu / wall;
}

BENCHMARK(BM_Pipeline)
    ->ArgNames({"w", "h", "fps", "live", "small", "i420"})
    ->Args({640, 480, 0, 0, 0, 0})
    ->Args({640, 480, 0, 1, 0, 0})
    ->Args({1280, 720, 0, 0, 0, 0})
    ->Args({1280, 720, 0, 1, 0, 0})
    ->Args({640, 480, 30, 0, 0, 0})
    ->Args({640, 480, 30, 1, 0, 0})
    ->Args({640, 480, 30, 0, 1, 0})
    ->Args({1280, 720, 30, 0, 0, 0})
    ->Args({1280, 720, 30, 1, 0, 0})
    ->Args({1280, 720, 30, 0, 1, 1})
    ->Args({1920, 1080, 30, 0, 1, 0})
    ->Args({1920, 1080, 30, 0, 1, 1})
    ->Args({1920, 1080, 0, 0, 1, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvan
