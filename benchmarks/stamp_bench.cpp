// Cost of saving a still picture: the stamped copy of the frame alone, and the copy with its
// JPEG encoding at the archive's default quality.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "image/image_stamp.h"

namespace korvan {
namespace {

constexpr int kArchiveQuality = 30;

// A noisy camera-like frame, so the encoder does real work.
void FillScene(CFrameImage& frame) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> noise(0, 40);
  for (int y = 0; y < frame.Height(); ++y) {
    std::uint8_t* row = frame.Row(y);
    for (int x = 0; x < frame.Width() * 3; ++x) {
      row[x] = static_cast<std::uint8_t>((x / 3 + y) % 160 + noise(random));
    }
  }
}

std::shared_ptr<CLogoBitmap> MakeLogo(int width, int height) {
  auto logo = std::make_shared<CLogoBitmap>();
  logo->width = width;
  logo->height = height;
  logo->stride = (width * 3 + 3) & ~3;
  logo->pixels.assign(static_cast<std::size_t>(logo->stride) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A ring on black, so the transparent copy skips some pixels and copies others.
      const int dx = x - width / 2;
      const int dy = y - height / 2;
      const bool lit = dx * dx + dy * dy < height * height / 4;
      std::uint8_t* p = logo->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(logo->stride) + static_cast<std::size_t>(x) * 3;
      p[0] = lit ? 40 : 0;
      p[1] = lit ? 180 : 0;
      p[2] = lit ? 250 : 0;
    }
  }
  return logo;
}

// A frame of the benchmark's size and a stamp with the timestamp and a transparent logo on.
struct StillPath {
  CFrameImage frame;
  CFrameImage stamped;
  CImageStamp stamp{[] { return StampTime{2024, 6, 1, 12, 34, 56}; }};

  explicit StillPath(const benchmark::State& state) {
    frame.Allocate(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FillScene(frame);
    ImageSettings settings;
    settings.stampEnable = true;
    settings.stampTransparent = false;
    settings.digitSize = DigitSize::kNormal;
    settings.overlayEnable = true;
    settings.overlayTransparent = true;
    stamp.SetSettings(settings);
    stamp.SetLogo(MakeLogo(160, 60));
  }
};

void BM_StampFrame(benchmark::State& state) {
  StillPath path(state);
  for (auto _ : state) {
    path.stamp.StampFrame(path.frame, path.stamped);
    benchmark::DoNotOptimize(path.stamped.Pixels());
  }
}

void BM_StampFrameAndJpeg(benchmark::State& state) {
  StillPath path(state);
  std::vector<std::uint8_t> jpeg;
  for (auto _ : state) {
    path.stamp.StampFrame(path.frame, path.stamped);
    EncodeJpeg(path.stamped.View(), kArchiveQuality, jpeg);
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}

BENCHMARK(BM_StampFrame)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StampFrameAndJpeg)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvan
