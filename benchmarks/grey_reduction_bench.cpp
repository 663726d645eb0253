// Cost of the detection picture at 1080p: made straight from each camera format at each scale,
// next to what turning the same I420 frame into BGR first would cost.
#include <benchmark/benchmark.h>

#include <random>

#include "detect/grey_reduction.h"
#include "image/camera_frame.h"
#include "image/frame_image.h"
#include "image/grey_image.h"

namespace korvan {
namespace {

CCameraFrame NoiseFrame(PixelFormat format, int width, int height) {
  CCameraFrame frame;
  frame.Allocate(format, width, height);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 255);
  for (std::size_t i = 0; i < frame.ByteCount(); ++i) frame.Bytes()[i] = static_cast<std::uint8_t>(value(random));
  return frame;
}

// Arguments: pixel format, scale.
void BM_GreyFromFrame1080p(benchmark::State& state) {
  const auto format = static_cast<PixelFormat>(state.range(0));
  const int scale = static_cast<int>(state.range(1));
  const CCameraFrame frame = NoiseFrame(format, 1920, 1080);
  CGreyImage grey;
  grey.Allocate(1920 / scale, 1080 / scale);
  for (auto _ : state) {
    ReduceToGrey(frame, scale, grey);
    benchmark::DoNotOptimize(grey.Pixels());
  }
}

BENCHMARK(BM_GreyFromFrame1080p)
    ->ArgNames({"format", "scale"})
    ->ArgsProduct({{static_cast<int>(PixelFormat::kBgr24), static_cast<int>(PixelFormat::kI420),
                    static_cast<int>(PixelFormat::kYuyv)},
                   {1, 2, 4}})
    ->Unit(benchmark::kMicrosecond);

// What detection cost per frame when every frame became BGR first.
void BM_I420ToBgrThenGrey1080p(benchmark::State& state) {
  const CCameraFrame frame = NoiseFrame(PixelFormat::kI420, 1920, 1080);
  CFrameImage bgr;
  CGreyImage grey;
  grey.Allocate(480, 270);
  for (auto _ : state) {
    ConvertToBgr(frame, bgr);
    ReduceToGrey(bgr.View(), 4, grey);
    benchmark::DoNotOptimize(grey.Pixels());
  }
}
BENCHMARK(BM_I420ToBgrThenGrey1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvan
