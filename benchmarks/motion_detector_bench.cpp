// Detector cost per frame on grey frames, and the whole path from a 24-bit camera frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "detect/grey_reduction.h"
#include "detect/motion_detector.h"

namespace korvan {
namespace {

constexpr int kSceneFrames = 16;

// A textured, noisy scene with a bright object crossing it, so that blocks really move and the
// light test, labelling and filtering all run.
std::vector<std::vector<std::uint8_t>> GreyScene(int width, int height) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> value(20, 230);
  std::uniform_int_distribution<int> noise(-4, 4);
  std::vector<std::uint8_t> base(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (auto& v : base) v = static_cast<std::uint8_t>(value(random));
  std::vector<std::vector<std::uint8_t>> frames(kSceneFrames, base);
  for (int f = 0; f < kSceneFrames; ++f) {
    const int objectX = f * width / kSceneFrames;
    const int objectY = height / 3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::size_t k =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        int v = base[k] + noise(random);
        if (x >= objectX && x < objectX + width / 5 && y >= objectY && y < objectY + height / 3) v = 255 - v / 2;
        frames[static_cast<std::size_t>(f)][k] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }
  return frames;
}

// The grey scene as 24-bit frames with rows padded to 4 bytes.
std::vector<std::vector<std::uint8_t>> BgrScene(int width, int height, std::size_t stride) {
  const auto grey = GreyScene(width, height);
  std::vector<std::vector<std::uint8_t>> frames;
  for (const auto& g : grey) {
    std::vector<std::uint8_t> bgr(stride * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t v = g[static_cast<std::size_t>(y * width + x)];
        std::uint8_t* p = bgr.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
        p[0] = v;
        p[1] = static_cast<std::uint8_t>(v / 2 + 60);
        p[2] = static_cast<std::uint8_t>(255 - v);
      }
    }
    frames.push_back(std::move(bgr));
  }
  return frames;
}

struct GreyImage {
  GreyImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {}
  // Another frame of the same size, seen without a copy.
  GreyView View(const std::vector<std::uint8_t>& frame) const {
    return GreyView{frame.data(), width, height, static_cast<std::size_t>(width)};
  }
  GreyView View() const { return View(pixels); }
  int width;
  int height;
  std::vector<std::uint8_t> pixels;
};

// Medium-light profile all day, no mask.
void StartDetector(CMotionDetector& detector, const GreyImage& image) {
  detector.SetMaskFileName("/nonexistent/mask.dat");
  detector.EditableSchedule()->windows[0].profileIndex = 3;
  detector.SetPictureSize(image.width, image.height);
  detector.Start(image.View());
}

void BM_DetectGrey(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const auto scene = GreyScene(width, height);
  GreyImage image(width, height);
  image.pixels = scene[0];
  CMotionDetector detector;
  StartDetector(detector, image);
  std::size_t frame = 0;
  long regions = 0;
  for (auto _ : state) {
    frame = (frame + 1) % scene.size();
    detector.ProcessFrame(image.View(scene[frame]));
    regions += detector.CountRegions();
  }
  state.counters["regions/frame"] =
      benchmark::Counter(static_cast<double>(regions), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetectGrey)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

using GreyReducer = void (*)(const std::uint8_t*, int, int, std::size_t, int, std::uint8_t*, std::size_t);

// The frames and grey picture both BGR benchmarks work on. Arguments: width, height, scaled
// image (0/1), vector path (0 = scalar, 1 = ReduceToGrey).
struct BgrBench {
  explicit BgrBench(const benchmark::State& state)
      : width(static_cast<int>(state.range(0))),
        height(static_cast<int>(state.range(1))),
        scale(DetectionScale(width, state.range(2) != 0)),
        reduce(state.range(3) != 0 ? static_cast<GreyReducer>(&ReduceToGrey) : &ReduceToGreyScalar),
        stride((static_cast<std::size_t>(width) * 3 + 3) / 4 * 4),
        scene(BgrScene(width, height, stride)),
        image(ReducedSize(width, scale), ReducedSize(height, scale)) {}

  // Reduces frame `index` of the scene into the grey picture.
  void Reduce(std::size_t index) {
    reduce(scene[index].data(), width, height, stride, scale, image.pixels.data(),
           static_cast<std::size_t>(image.width));
  }
  void ReduceNext() {
    frame = (frame + 1) % scene.size();
    Reduce(frame);
  }

  int width;
  int height;
  int scale;
  GreyReducer reduce;
  std::size_t stride;
  std::vector<std::vector<std::uint8_t>> scene;
  GreyImage image;
  std::size_t frame = 0;
};

void BM_DetectFromBgr(benchmark::State& state) {
  BgrBench bench(state);
  bench.Reduce(0);
  CMotionDetector detector;
  StartDetector(detector, bench.image);
  for (auto _ : state) {
    bench.ReduceNext();
    detector.ProcessFrame(bench.image.View());
    benchmark::DoNotOptimize(detector.CountRegions());
  }
}

// The grey reduction alone, same frames and arguments as above.
void BM_ReduceToGrey(benchmark::State& state) {
  BgrBench bench(state);
  for (auto _ : state) {
    bench.ReduceNext();
    benchmark::ClobberMemory();
  }
}

void BgrArguments(benchmark::internal::Benchmark* bench) {
  for (int vector : {0, 1}) {
    for (int small : {1, 0}) {
      bench->Args({640, 480, small, vector});
      bench->Args({1920, 1080, small, vector});
    }
  }
  bench->ArgNames({"w", "h", "small", "simd"})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_DetectFromBgr)->Apply(BgrArguments);
BENCHMARK(BM_ReduceToGrey)->Apply(BgrArguments);

}  // namespace
}  // namespace korvan
