/*
 * Tests the reference detector against small hand-built scenes whose results are worked out in
 * comments. Map shaping is checked through patterns of '#' blocks, thresholds and background pace
 * through single 2x2 blocks, and the light test through textured 4x4 blocks. Further tests cover
 * masking, remainder pixels, tiny images, size checks and the BGR-to-grey conversion with its
 * scale rule.
 */
#include "tests/detect/reference/reference_detector.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvan::reference {
namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<std::string>;

// Turns off the light test (0) and the size filter (1) so that only the thresholds decide.
Params QuickParams(int blockSize) {
  Params p;
  p.blockSize = blockSize;
  p.lightInvariance = 0;
  p.minimalSize = 1;
  return p;
}

// Image of pattern blocks: 200 under '#', 100 under '.'.
Bytes FrameFromRows(const Rows& rows, int blockSize) {
  const size_t width = rows[0].size() * static_cast<size_t>(blockSize);
  Bytes frame(width * rows.size() * static_cast<size_t>(blockSize));
  for (size_t y = 0; y < rows.size() * static_cast<size_t>(blockSize); ++y) {
    for (size_t x = 0; x < width; ++x) {
      frame[y * width + x] = rows[y / static_cast<size_t>(blockSize)][x / static_cast<size_t>(blockSize)] == '#' ? 200 : 100;
    }
  }
  return frame;
}

// Also checks that every cell is exactly 0 or 255.
Rows MapRows(const Detector& detector) {
  Rows rows;
  for (int i = 0; i < detector.BY(); ++i) {
    std::string row;
    for (int j = 0; j < detector.BX(); ++j) {
      const uint8_t cell = detector.Map()[static_cast<size_t>(i * detector.BX() + j)];
      EXPECT_TRUE(cell == 0 || cell == 255);
      row += cell == 255 ? '#' : '.';
    }
    rows.push_back(row);
  }
  return rows;
}

struct MapCase {
  const char* name;
  int closingRadius;
  int minimalSize;
  Rows motion;    // blocks that change on the first frame
  Rows expected;  // map after closing and size filter
  int regions;
};

// gtest uses this to name a case in failure messages.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapShaping : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapShaping, ClosesFiltersAndCounts) {
  const MapCase& c = GetParam();
  constexpr int kBlock = 2;
  Params p = QuickParams(kBlock);
  p.closingRadius = c.closingRadius;
  p.minimalSize = c.minimalSize;
  const int width = static_cast<int>(c.motion[0].size()) * kBlock;
  const int height = static_cast<int>(c.motion.size()) * kBlock;
  // A seed of 100 everywhere makes '.' blocks unchanged and '#' blocks differ by 100.
  Detector detector(width, height, p, {}, Bytes(static_cast<size_t>(width * height), 100));

  // A '#' block: dB 100, M = 100/11 ≈ 9.1, D ≈ 90.9, N = 90.9/13 ≈ 7.0, and 7.0 + 10 < 90.9, so it
  // is motion.
  detector.ProcessFrame(FrameFromRows(c.motion, kBlock));

  EXPECT_EQ(MapRows(detector), c.expected);
  EXPECT_EQ(detector.CountRegions(), c.regions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapShaping,
    ::testing::Values(
        MapCase{"ClosingFillsOneBlockGap", 1, 1, {"..#.#.."}, {"..###.."}, 1},
        MapCase{"ClosingKeepsIsolatedBlock", 1, 1, {".......", "...#...", "......."},
                {".......", "...#...", "......."}, 1},
        MapCase{"ClosingKeepsBlockOnTopEdge", 1, 1, {"...#...", ".......", "......."},
                {"...#...", ".......", "......."}, 1},
        // Closing joins the left and right edges, labelling does not.
        MapCase{"ClosingKeepsBlockOnRightEdge", 1, 1, {"......#"}, {"......#"}, 1},
        MapCase{"ClosingFillsGapAcrossWrap", 1, 1, {".#....#"}, {"##....#"}, 2},
        MapCase{"LShapeIsOneRegion", 0, 1, {"#....", "#....", "###.."}, {"#....", "#....", "###.."}, 1},
        MapCase{"CornerTouchIsTwoRegions", 0, 1, {"#.", ".#"}, {"#.", ".#"}, 2},
        MapCase{"MinimalSizeThreeDropsPair", 0, 3, {"##...", ".....", "###.."}, {".....", ".....", "###.."}, 1},
        MapCase{"MinimalSizeOneKeepsAll", 0, 1, {"##...", ".....", "#...."}, {"##...", ".....", "#...."}, 2},
        MapCase{"MinimalSizeZeroKeepsAll", 0, 0, {"##...", ".....", "#...."}, {"##...", ".....", "#...."}, 2}),
    [](const ::testing::TestParamInfo<MapCase>& param) { return std::string(param.param.name); });

// One 2x2 block, background seeded at 0, so dB is the truncated mean of the frame. With noise
// weight 1 and learning 1 the first frame gives M = dB/2, D = dB/2, N = dB/4.
struct ThresholdCase {
  double backgroundThreshold;
  double noiseThreshold;
  Bytes frame;
  bool motion;
};

TEST(ReferenceDetector, ThresholdsAreStrict) {
  const std::vector<ThresholdCase> cases = {
      {8.0, 0.0, {8, 8, 8, 8}, false},  // dB == threshold
      {8.0, 0.0, {9, 9, 9, 9}, true},
      {8.0, 0.0, {9, 9, 9, 8}, false},  // mean 8.75 truncates to 8
      {0.0, 2.0, {8, 8, 8, 8}, false},  // D == N + noise threshold (4 == 2 + 2)
      {0.0, 2.0, {9, 9, 9, 9}, true},   // 4.5 > 2.25 + 2
  };
  for (const ThresholdCase& c : cases) {
    Params p = QuickParams(2);
    // Weights of 1 make each update the midpoint of old and new value.
    p.noiseAdaptationWeight = 1;
    p.learning = 1;
    p.backgroundThreshold = c.backgroundThreshold;
    p.noiseThreshold = c.noiseThreshold;
    // A zero seed makes dB the truncated mean of the frame itself.
    Detector detector(2, 2, p, {}, Bytes(4, 0));
    detector.ProcessFrame(c.frame);
    EXPECT_EQ(detector.Map()[0], c.motion ? 255 : 0)
        << "thresholds " << c.backgroundThreshold << "/" << c.noiseThreshold << " first pixel " << int{c.frame[0]};
  }
}

// A still scene of 100 over a zero background. With adaptation 1 and frame-memory weight 1, by hand:
// frame memory 0, 50, 75, 87, 93, 96, 98, 99, 99 gives dF 100, 50, 25, 13, 7, 4, 2, 1, 1 and the
// background 0, 1, 3, 7, 13, 23, 36, 52, 68 gives dB 100, 99, 97, 93, 87, 77, 64, 48, 32.
// A noise threshold of -1000 leaves dB > backgroundThreshold as the only test.
TEST(ReferenceDetector, BackgroundFollowsStillSceneAtHandComputedPace) {
  // Each pair gives a threshold and the number of leading motion frames: with 97, dB 100 and 99
  // pass and 97 does not, so two frames.
  const std::vector<std::pair<double, int>> thresholdAndMotionFrames = {
      {97, 2}, {96, 3}, {87, 4}, {86, 5}, {64, 6}, {63, 7}, {48, 7}, {47, 8}};
  for (const auto& [threshold, motionFrames] : thresholdAndMotionFrames) {
    Params p = QuickParams(2);
    p.backgroundAdaptation = 1;
    p.frameMemoryWeight = 1;
    // D is never negative, so D > N - 1000 always holds.
    p.noiseThreshold = -1000;
    p.backgroundThreshold = threshold;
    Detector detector(2, 2, p, {}, Bytes(4, 0));
    for (int frame = 0; frame < 9; ++frame) {
      detector.ProcessFrame(Bytes(4, 100));
      EXPECT_EQ(detector.Map()[0], frame < motionFrames ? 255 : 0) << "threshold " << threshold << " frame " << frame;
    }
  }
}

struct LightCase {
  const char* what;
  Bytes seed;
  Bytes frame;
  double lightInvariance;
  bool motion;
};

Bytes Texture(int offset, int step, int sign) {
  Bytes image(16);
  for (int k = 0; k < 16; ++k) image[static_cast<size_t>(k)] = static_cast<uint8_t>(offset + sign * step * k);
  return image;
}

TEST(ReferenceDetector, LightInvarianceTest) {
  // 20 + 4 * 15 = 80 at the sixteenth pixel.
  const Bytes texture = Texture(20, 4, 1);   // 20 … 80
  const Bytes doubled = Texture(40, 8, 1);   // every pixel twice as bright
  const Bytes reshaped = Texture(100, 4, -1);  // 100 … 40: brightness order reversed
  const std::vector<LightCase> cases = {
      {"uniform brightening", texture, doubled, 2.0, false},
      {"uniform brightening, test off", texture, doubled, 0.0, true},
      {"changed content", texture, reshaped, 2.0, true},
      {"zero background gives NaN spread", Bytes(16, 0), Bytes(16, 50), 2.0, false},
      {"zero background, test off", Bytes(16, 0), Bytes(16, 50), 0.0, true},
  };
  for (const LightCase& c : cases) {
    Params p = QuickParams(4);
    p.lightInvariance = c.lightInvariance;
    // A 4x4 image is exactly one block, so Map()[0] is its only cell.
    Detector detector(4, 4, p, {}, c.seed);
    detector.ProcessFrame(c.frame);
    EXPECT_EQ(detector.Map()[0], c.motion ? 255 : 0) << c.what;
  }
}

TEST(ReferenceDetector, OneMaskedPixelSilencesItsBlock) {
  Bytes mask(8 * 4, 0);
  // Pixel (5, 3) lies in the block spanning x 4..7.
  mask[3 * 8 + 5] = 1;  // inside the right-hand block
  Detector detector(8, 4, QuickParams(4), mask, Bytes(32, 100));
  detector.ProcessFrame(Bytes(32, 200));
  EXPECT_EQ(detector.Map(), (Bytes{255, 0}));
}

TEST(ReferenceDetector, RemainderPixelsAreNeverExamined) {
  // Blocks of 14 cover x 0..97; columns 98 and 99 lie outside every block.
  Detector detector(100, 14, QuickParams(14), {}, Bytes(1400, 100));
  ASSERT_EQ(detector.BX(), 7);
  Bytes frame(1400, 100);
  for (int y = 0; y < 14; ++y) frame[static_cast<size_t>(y * 100 + 98)] = frame[static_cast<size_t>(y * 100 + 99)] = 250;
  detector.ProcessFrame(frame);
  EXPECT_EQ(detector.CountRegions(), 0);

  // The same change reaching into the last whole block is seen.
  for (int y = 0; y < 14; ++y) {
    // Columns 90..97 lie in block 6 (84..97): 14 * 8 * 150 / 196 gives dB 85, enough for motion.
    for (int x = 90; x < 98; ++x) frame[static_cast<size_t>(y * 100 + x)] = 250;
  }
  detector.ProcessFrame(frame);
  EXPECT_EQ(detector.Map()[6], 255);
}

TEST(ReferenceDetector, ImageSmallerThanOneBlockHasNoBlocks) {
  // 10 / 14 = 0 blocks each way, yet ProcessFrame must still run without cells.
  Detector detector(10, 10, QuickParams(14), {}, Bytes(100, 0));
  detector.ProcessFrame(Bytes(100, 255));
  EXPECT_EQ(detector.BX(), 0);
  EXPECT_EQ(detector.BY(), 0);
  EXPECT_TRUE(detector.Map().empty());
  EXPECT_EQ(detector.CountRegions(), 0);
}

TEST(ReferenceDetector, RejectsBuffersOfTheWrongSize) {
  EXPECT_THROW(Detector(4, 4, Params{}, Bytes(15, 0), Bytes(16, 0)), std::invalid_argument);
  EXPECT_THROW(Detector(4, 4, Params{}, {}, Bytes(15, 0)), std::invalid_argument);
  EXPECT_THROW(Detector(0, 4, Params{}, {}, Bytes{}), std::invalid_argument);
  Detector detector(4, 4, QuickParams(2), {}, Bytes(16, 0));
  EXPECT_THROW(detector.ProcessFrame(Bytes(17, 0)), std::invalid_argument);
}

TEST(GreyFromBgr, ScaleFollowsFrameWidth) {
  struct Case {
    int width;
    bool small;
    int scale;
  };
  for (const Case& c : {Case{319, true, 1}, Case{320, true, 2}, Case{639, true, 2}, Case{640, true, 4},
                        Case{640, false, 1}}) {
    const Bytes frame(static_cast<size_t>(c.width) * 3 * 9, 0);
    int w = 0;
    int h = 0;
    const Bytes grey = GreyFromBgr(frame.data(), c.width, 9, c.width * 3, c.small, w, h);
    EXPECT_EQ(w, c.width / c.scale) << c.width;
    // A height of 9 gives 9, 4 or 2 rows for scales 1, 2 and 4.
    EXPECT_EQ(h, 9 / c.scale) << c.width;
    EXPECT_EQ(grey.size(), static_cast<size_t>(w * h));
  }
}

TEST(GreyFromBgr, KeepsEveryScaleThPixelOfPaddedRows) {
  constexpr int kWidth = 330;  // 990 bytes a row, padded to 992
  constexpr int kStride = 992;
  constexpr int kHeight = 6;
  // Padding bytes are 0xEE; the expected values show they are never read.
  Bytes frame(static_cast<size_t>(kStride * kHeight), 0xEE);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto v = static_cast<uint8_t>((x + 7 * y) % 256);
      for (int ch = 0; ch < 3; ++ch) frame[static_cast<size_t>(y * kStride + x * 3 + ch)] = v;
    }
  }
  int w = 0;
  int h = 0;
  // Width 330 gives scale 2, so 165 x 3 output.
  const Bytes grey = GreyFromBgr(frame.data(), kWidth, kHeight, kStride, true, w, h);
  ASSERT_EQ(w, 165);
  ASSERT_EQ(h, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Output (x, y) comes from source (2x, 2y), whose channels all hold (2x + 7 * 2y) % 256.
      ASSERT_EQ(grey[static_cast<size_t>(y * w + x)], (2 * x + 14 * y) % 256) << x << "," << y;
    }
  }
}

TEST(GreyFromBgr, AveragesChannelsWithTruncation) {
  const Bytes frame = {1, 1, 0, 2, 2, 1, 255, 255, 255, 0, 0, 2};
  int w = 0;
  int h = 0;
  // (1+1+0)/3 = 0, (2+2+1)/3 = 1, 255, (0+0+2)/3 = 0.
  EXPECT_EQ(GreyFromBgr(frame.data(), 4, 1, 12, false, w, h), (Bytes{0, 1, 255, 0}));
  // A stride of 11 is below 3 * 4 = 12.
  EXPECT_THROW(GreyFromBgr(frame.data(), 4, 1, 11, false, w, h), std::invalid_argument);
}

}  // namespace
}  // namespace korvan::reference
