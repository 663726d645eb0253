// Cost of turning one camera picture into the frame: YUYV and I420 through the station's own
// converter, at a webcam's usual sizes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "image/yuv_to_bgr.h"
#include "image/frame_image.h"

namespace korvan {
namespace {

// The fixed seed gives identical bytes on every run, so results compare across runs.
std::vector<std::uint8_t> Noise(std::size_t bytes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> value(0, 255);
  std::vector<std::uint8_t> data(bytes);
  for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(value(random));
  return data;
}

void BM_YuyvToBgr(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  // YUYV packs two bytes per pixel, so a stride of width * 2 means unpadded rows.
  const std::vector<std::uint8_t> source = Noise(YuyvBytes(width, height, width * 2));
  CFrameImage frame;
  frame.Allocate(width, height);
  // The frame is allocated once outside the loop, so each iteration times only the conversion.
  for (auto _ : state) {
    YuyvToBgr(source, width, height, width * 2, frame.View());
    benchmark::DoNotOptimize(frame.Pixels());
  }
}

void BM_I420ToBgr(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  // The source stride equals the width, so the luminance rows carry no padding.
  const std::vector<std::uint8_t> source = Noise(I420Bytes(width, height, width));
  CFrameImage frame;
  frame.Allocate(width, height);
  for (auto _ : state) {
    I420ToBgr(source, width, height, width, frame.View());
    benchmark::DoNotOptimize(frame.Pixels());
  }
}

BENCHMARK(BM_YuyvToBgr)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_I420ToBgr)->Args({640, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvan
