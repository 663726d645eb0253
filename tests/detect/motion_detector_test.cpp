/*
 * Tests CMotionDetector from setup to region counting. A detector needs SetPictureSize before
 * Start, and Start seeds the background from the first picture. Each ProcessFrame updates
 * per-pixel frame memory and background and per-block mean difference and noise, marks blocks
 * whose change beats the thresholds, closes gaps and drops small regions; CountRegions then labels
 * what remains. While running, size, mask, schedule and parameters are locked, and new geometry
 * waits for the next Start. Most tests draw pictures with the fixture's Fill and Pixel helpers and
 * compare internal arrays with hand-computed values, and the last runs generated scenes through
 * both the detector and LiteralDetectorModel, demanding identical arrays every frame.
 */
#include "detect/motion_detector.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "detector_test_fixture.h"
#include "literal_detector_model.h"

namespace korvan {
namespace {

using test_support::DrawingProfile;
using test_support::MediumProfile;
using Pattern = std::vector<std::string>;

class MotionDetectorTest : public test_support::DetectorFixture {};

// Each view rejected below differs from the set 28x28 in one way: narrower, shorter, a null
// buffer, or a stride shorter than a row.
TEST(MotionDetectorLifecycleTest, RefusesToRunWithoutAPictureOfItsSize) {
  std::vector<std::uint8_t> pixels(28 * 28, 0);
  const GreyView picture{pixels.data(), 28, 28, 28};
  CMotionDetector detector;
  EXPECT_EQ(detector.Start(picture), 0) << "no size set";
  EXPECT_FALSE(detector.IsRunning());
  EXPECT_EQ(detector.ProcessFrame(picture), 0);
  // -1 marks a detector that has no result, as distinct from 0 for a run without regions.
  EXPECT_EQ(detector.CountRegions(), -1);

  ASSERT_EQ(detector.SetPictureSize(28, 28), 1);
  for (const GreyView& other : {GreyView{pixels.data(), 14, 28, 28}, GreyView{pixels.data(), 28, 14, 28},
                                GreyView{nullptr, 28, 28, 28}, GreyView{pixels.data(), 28, 28, 20}}) {
    EXPECT_EQ(detector.Start(other), 0) << other.width << "x" << other.height << " stride " << other.stride;
  }
  ASSERT_EQ(detector.Start(picture), 1);
  EXPECT_EQ(detector.ProcessFrame(GreyView{pixels.data(), 14, 14, 14}), 0) << "another size while running";
  EXPECT_EQ(detector.ProcessFrame(picture), 1);
  detector.Stop();

  // A zero width is accepted but leaves no usable size, so Start fails and the mask is not
  // editable.
  EXPECT_EQ(detector.SetPictureSize(0, 10), 1);
  EXPECT_EQ(detector.Start(picture), 0) << "the size was taken away";
  EXPECT_EQ(detector.EditableMask(), nullptr);
}

TEST_F(MotionDetectorTest, LifecycleKeepsTheMaskAndRefusesChangesWhileRunning) {
  Create(MediumProfile(), 28, 28);
  EXPECT_EQ(detector_->SetPictureSize(28, 28), 1);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_TRUE(detector_->IsRunning());
  // While running, a new size returns 0 and the width stays 28, the mask and schedule cannot be
  // edited, and parameters are refused.
  EXPECT_EQ(detector_->SetPictureSize(14, 14), 0);
  EXPECT_EQ(detector_->Width(), 28);
  EXPECT_EQ(detector_->EditableMask(), nullptr);
  EXPECT_EQ(detector_->EditableSchedule(), nullptr);
  EXPECT_FALSE(detector_->SetParameters(MediumProfile()));
  EXPECT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->CountRegions(), 0);

  // Stop empties the per-run arrays but keeps the mask at the picture width and unlocks it for
  // editing.
  detector_->Stop();
  EXPECT_FALSE(detector_->IsRunning());
  EXPECT_EQ(detector_->ProcessFrame(Picture()), 0);
  EXPECT_EQ(detector_->CountRegions(), -1);
  EXPECT_TRUE(detector_->MotionMap().empty());
  EXPECT_TRUE(detector_->Background().empty());
  EXPECT_EQ(detector_->Mask().Width(), 28);
  EXPECT_NE(detector_->EditableMask(), nullptr);
  EXPECT_NE(detector_->EditableSchedule(), nullptr);
}

TEST_F(MotionDetectorTest, StartAppliesTheSelectedProfileAndSeedsTheBackground) {
  SensitivityProfile p = MediumProfile();
  p.blockSize = 10;
  p.backgroundThreshold = 3.5;
  Create(p, 35, 21);
  Fill(77);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_EQ(detector_->Parameters().backgroundThreshold, 3.5);
  // Blocks are counted by integer division: 35/10 = 3 columns and 21/10 = 2 rows, with the
  // leftover pixels in no block.
  EXPECT_EQ(detector_->BlocksX(), 3);
  EXPECT_EQ(detector_->BlocksY(), 2);
  // The background starts as an exact copy of the first picture, and the frame memory starts at
  // zero.
  EXPECT_EQ(detector_->Background(), frame_);
  EXPECT_TRUE(std::all_of(detector_->FrameMemory().begin(), detector_->FrameMemory().end(),
                          [](std::uint8_t m) { return m == 0; }));
}

TEST_F(MotionDetectorTest, RemaindersAreNeverExamined) {
  // W = 100 with blocks of 14: seven block columns, the last two pixel columns are left over.
  Create(MediumProfile(), 100, 30);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_EQ(detector_->BlocksX(), 7);
  EXPECT_EQ(detector_->BlocksY(), 2);
  // Pixel columns 98-99 and rows 28-29 flip between 250 and 0 every frame, which would be motion
  // inside a block, yet no region ever appears.
  for (int frame = 0; frame < 5; ++frame) {
    const auto value = static_cast<std::uint8_t>(frame % 2 == 0 ? 250 : 0);
    for (int y = 0; y < 30; ++y) Pixel(98, y) = Pixel(99, y) = value;
    for (int x = 0; x < 100; ++x) Pixel(x, 28) = Pixel(x, 29) = value;
    ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
    EXPECT_EQ(detector_->CountRegions(), 0);
  }
  // The frame memory covers the whole image, the background only the blocks.
  EXPECT_NE(detector_->FrameMemory()[99], 0);
  // Background pixels outside the blocks keep their start value, 0 here, while the frame memory at
  // the same place followed the flicker.
  EXPECT_EQ(detector_->Background()[99], 0);
  EXPECT_EQ(detector_->Background()[29 * 100 + 5], 0);
}

TEST_F(MotionDetectorTest, ImageSmallerThanOneBlockNeverReportsMotion) {
  Create(MediumProfile(), 10, 30);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  // Width 10 is below the block size, so there are no block columns and the motion map is empty.
  // Frame memory still moves from 0 by 200/11, truncated to 18.
  EXPECT_EQ(detector_->BlocksX(), 0);
  Fill(200);
  EXPECT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->CountRegions(), 0);
  EXPECT_TRUE(detector_->MotionMap().empty());
  EXPECT_EQ(detector_->FrameMemory()[0], 200 / 11);
}

TEST_F(MotionDetectorTest, ThresholdsAreStrict) {
  // One block, the whole image moves from 50 to 50 + delta in the first frame.
  struct Case {
    const char* name;
    double backgroundThreshold;
    double noiseThreshold;
    int noiseAdaptationWeight;
    int learning;
    bool motion;
  };
  // With weight 10 and learning 12: dB = 8, M = 8/11, D = 80/11, N = D/13.
  // With weight 1 and learning 1: dB = 8, M = 4, D = 4, N = 2 (all exact).
  const Case cases[] = {
      {"dB equal to the background threshold", 8.0, 0.0, 10, 12, false},
      {"dB just above the background threshold", 7.999, 0.0, 10, 12, true},
      {"D equal to N + noise threshold", 0.0, 2.0, 1, 1, false},
      {"D just above N + noise threshold", 0.0, 1.999, 1, 1, true},
  };
  // Each case sets one threshold to zero so the other decides alone, and the light test off with
  // minimalSize 1 lets the single block be reported. In the weight 1 cases, D = 4 and N = 2, so
  // threshold 2 gives D = N + 2 exactly and no motion, while 1.999 tips it over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SensitivityProfile p = MediumProfile();
    p.lightInvariance = 0.0;
    p.minimalSize = 1;
    p.backgroundThreshold = c.backgroundThreshold;
    p.noiseThreshold = c.noiseThreshold;
    p.noiseAdaptationWeight = c.noiseAdaptationWeight;
    p.learning = c.learning;
    Create(p, 14, 14);
    Fill(50);
    ASSERT_EQ(detector_->Start(Picture()), 1);
    Fill(58);
    ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
    EXPECT_EQ(detector_->MotionAt(0, 0), c.motion ? kMotion : kQuiet);
  }
}

TEST_F(MotionDetectorTest, FirstFrameUpdatesFollowTheRules) {
  // From a black start to 100 everywhere: dF = dB = 100, A = 1/601, the background stays 0.
  Create(MediumProfile(), 14, 14);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  Fill(100);
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  // The expected values are formed in double in the same order, so EXPECT_EQ can compare them
  // exactly: M = 100/11, and the noise is the deviation 100 - M divided by 13.
  const double mean = 100.0 / 11.0;
  const double deviation = 100.0 - mean;
  EXPECT_EQ(detector_->MeanDifference()[0], mean);
  EXPECT_EQ(detector_->Noise()[0], deviation / 13.0);
  EXPECT_EQ(detector_->Background()[0], 0);
  // Frame memory moves up from its black start by the integer 100/11 = 9.
  EXPECT_EQ(detector_->FrameMemory()[0], 100 / 11);
}

TEST_F(MotionDetectorTest, BackgroundKeepsTheRoundingOfTheDoubleStep) {
  // Adaptation 1 and dF = 5 give A = 1/6; a pixel going from 17 to 0 moves its background to
  // trunc(14.999999999999998) = 14, although the exact quotient is 15.
  SensitivityProfile p = MediumProfile();
  p.backgroundAdaptation = 1;
  Create(p, 14, 14);
  Fill(17);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) Pixel(x, y) = (x + y) % 2 == 0 ? 0 : 10;  // mean 5 against a black memory
  }
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->Background()[0], 14);
  EXPECT_EQ(detector_->Background()[1], 16);
}

TEST_F(MotionDetectorTest, ZeroBackgroundPixelFailsTheLightTest) {
  // The background of a black start stays 0 under a bright frame, so every ratio is infinite and
  // the spread is not a number: the candidate is reported only with the light test off.
  for (double lightInvariance : {2.0, 0.0}) {
    SCOPED_TRACE(lightInvariance);
    SensitivityProfile p = MediumProfile();
    p.lightInvariance = lightInvariance;
    p.minimalSize = 1;
    Create(p, 14, 14);
    ASSERT_EQ(detector_->Start(Picture()), 1);
    Fill(100);
    ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
    EXPECT_EQ(detector_->MotionAt(0, 0), lightInvariance > 0 ? kQuiet : kMotion);
  }
  // One black background pixel among bright ones is enough.
  SensitivityProfile p = MediumProfile();
  p.minimalSize = 1;
  Create(p, 14, 14);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) Pixel(x, y) = static_cast<std::uint8_t>((x * 37 + y * 11) % 150 + 20);
  }
  // Zeroing this pixel before Start puts a 0 in the seeded background. The other start values lie
  // in 20..169 and the new frame in 40..239, so only this pixel makes a ratio non-finite.
  Pixel(4, 4) = 0;
  ASSERT_EQ(detector_->Start(Picture()), 1);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) Pixel(x, y) = static_cast<std::uint8_t>((x * 71 + y * 5) % 200 + 40);
  }
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->MotionAt(0, 0), kQuiet);
}

TEST_F(MotionDetectorTest, UniformBrighteningIsNotMotionButARealChangeIs) {
  const auto texture = [](int x, int y) { return 40 + (x * 7 + y * 13) % 81; };
  const auto run = [&](double lightInvariance, bool replaceFirstBlock) {
    SensitivityProfile p = BuiltInProfiles()[4];  // "level 5 (Dark)", the most sensitive light test
    p.lightInvariance = lightInvariance;
    p.minimalSize = 1;
    Create(p, 28, 28);
    for (int y = 0; y < 28; ++y) {
      for (int x = 0; x < 28; ++x) Pixel(x, y) = static_cast<std::uint8_t>(texture(x, y));
    }
    EXPECT_EQ(detector_->Start(Picture()), 1);
    for (int y = 0; y < 28; ++y) {
      // (3v + 1) / 2 scales the 40..120 texture by about 1.5, so ratios to the background sit near
      // 1.5 across each block. The light test at 1.5 keeps those blocks quiet, with it off all
      // four are reported, and the 20/230 checkerboard breaks the ratio in the first block.
      for (int x = 0; x < 28; ++x) Pixel(x, y) = static_cast<std::uint8_t>((texture(x, y) * 3 + 1) / 2);
    }
    if (replaceFirstBlock) {
      for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 14; ++x) Pixel(x, y) = (x + y) % 2 == 0 ? 20 : 230;
      }
    }
    EXPECT_EQ(detector_->ProcessFrame(Picture()), 1);
    return Map();
  };
  EXPECT_EQ(run(1.5, false), (Pattern{"..", ".."}));
  EXPECT_EQ(run(0.0, false), (Pattern{"##", "##"}));
  EXPECT_EQ(run(1.5, true), (Pattern{"#.", ".."}));
}

TEST_F(MotionDetectorTest, ClosingFillsGapsAndJoinsTheLeftAndRightEdges) {
  struct Case {
    const char* name;
    int radius;
    Pattern drawn;
    Pattern closed;
    int regions;
  };
  // Closing treats columns as a ring, so column 7 fills between columns 6 and 0. Region counting
  // does not wrap, so column 0 stays apart and the count is 2. Rows form no ring, so the top row
  // closes as it would inside the plane.
  const Case cases[] = {
      {"gap of one block",
       1,
       {"........", "........", ".#.#....", "........", "........"},
       {"........", "........", ".###....", "........", "........"},
       1},
      {"isolated block unchanged",
       1,
       {"........", "........", "...#....", "........", "........"},
       {"........", "........", "...#....", "........", "........"},
       1},
      {"top edge closed as on an open plane",
       1,
       {".#.#....", "........", "........"},
       {".###....", "........", "........"},
       1},
      {"gap across the wrapped column",
       1,
       {"........", "........", "#.....#.", "........", "........"},
       {"........", "........", "#.....##", "........", "........"},
       2},
      {"first and last column stay two regions",
       1,
       {"........", "........", "#......#", "........", "........"},
       {"........", "........", "#......#", "........", "........"},
       2},
      {"radius 2 fills a gap of two",
       2,
       {"............", "............", ".#..#.......", "............", "............"},
       {"............", "............", ".####.......", "............", "............"},
       1},
      {"vertical gap",
       1,
       {"......", ".#....", "......", ".#....", "......"},
       {"......", ".#....", ".#....", ".#....", "......"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapAfterDrawing(DrawingProfile(c.radius), c.drawn), c.closed);
    EXPECT_EQ(detector_->CountRegions(), c.regions);
  }
}

TEST_F(MotionDetectorTest, MinimalSizeDropsSmallerRegions) {
  const Pattern drawn{"#.......", "........", "..##....", "........", "....###."};
  struct Case {
    int minimalSize;
    Pattern kept;
  };
  // Kept regions have at least minimalSize blocks. The drawn sizes are 1, 2 and 3, so 0 and 1 keep
  // all of them and 4 keeps none.
  const Case cases[] = {
      {0, drawn},
      {1, drawn},
      {2, {"........", "........", "..##....", "........", "....###."}},
      {3, {"........", "........", "........", "........", "....###."}},
      {4, {"........", "........", "........", "........", "........"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minimalSize);
    EXPECT_EQ(MapAfterDrawing(DrawingProfile(0, c.minimalSize), drawn), c.kept);
  }
}

TEST_F(MotionDetectorTest, CountRegionsUsesFourNeighbourhoodWithoutWrapping) {
  struct Case {
    const char* name;
    Pattern drawn;
    int regions;
  };
  // Only edge neighbours join: a diagonal touch gives two regions, while the eight blocks around a
  // hole form one.
  const Case cases[] = {
      {"nothing", {"....", "....", "...."}, 0},
      {"L-shape of five", {"#...", "#...", "###."}, 1},
      {"corner touch", {"#...", ".#..", "...."}, 2},
      {"left and right edge", {"#..#", "....", "...."}, 2},
      {"ring around a hole", {"###.", "#.#.", "###."}, 1},
      {"three separate", {"#.#.", "....", "#..#"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MapAfterDrawing(DrawingProfile(), c.drawn), c.drawn);
    EXPECT_EQ(detector_->CountRegions(), c.regions);
  }
  // Region numbers follow the scan order of each region's first block.
  MapAfterDrawing(DrawingProfile(), {"..#.", "#.#.", "##.."});
  detector_->CountRegions();
  EXPECT_EQ(detector_->LabelMap(), (std::vector<int>{0, 0, 1, 0, 2, 0, 1, 0, 2, 2, 0, 0}));
}

TEST_F(MotionDetectorTest, MaskedBlockIsIgnoredAndFrozen) {
  // One masked pixel in the first of two blocks, stored in the mask file read on attaching.
  CRegionMask stored;
  ASSERT_TRUE(stored.Reset(28, 14));
  // A single non-zero byte marks its whole block as masked, which is the 255 in BlockMask below.
  stored.Row(3)[5] = 1;
  // The file is saved before Create because the detector reads mask.dat when it attaches.
  ASSERT_TRUE(stored.Save(dir_.File("mask.dat")));

  SensitivityProfile p = MediumProfile();
  p.lightInvariance = 0.0;
  p.minimalSize = 1;
  Create(p, 28, 14);
  Fill(50);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_EQ(detector_->BlockMask(), (std::vector<std::uint8_t>{255, 0}));
  for (int frame = 0; frame < 4; ++frame) {
    Fill(frame % 2 == 0 ? 150 : 20);
    ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
    EXPECT_EQ(detector_->MotionAt(0, 0), kQuiet);
  }
  // The masked block's mean and noise never leave 0 while the other block's do. Every background
  // pixel of the masked block stays at the start value 50.
  EXPECT_EQ(detector_->MeanDifference()[0], 0.0);
  EXPECT_EQ(detector_->Noise()[0], 0.0);
  EXPECT_NE(detector_->MeanDifference()[1], 0.0);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 14; ++x) ASSERT_EQ(detector_->Background()[static_cast<std::size_t>(y * 28 + x)], 50);
  }
  // Index 20 is x = 20 in row 0, inside the second block, whose background did follow the frames.
  EXPECT_NE(detector_->Background()[20], 50);
}

TEST_F(MotionDetectorTest, MaskEditsTakeEffectAtTheNextStart) {
  SensitivityProfile p = DrawingProfile();
  Create(p, 8, 4);
  ASSERT_NE(detector_->EditableMask(), nullptr);
  detector_->EditableMask()->Invert();  // the whole picture ignored
  ASSERT_EQ(detector_->Start(Picture()), 1);
  Fill(200);
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->CountRegions(), 0);
  detector_->Stop();

  // The mask is edited only after Stop, when EditableMask is available again, and the cleared mask
  // counts only from this Start. Fill(0) makes the seeded background black so that 200 reads as
  // motion.
  detector_->EditableMask()->Clear();
  Fill(0);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  Fill(200);
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->CountRegions(), 1);
}

TEST_F(MotionDetectorTest, ProfileRefreshKeepsTheGeometryUntilTheNextStart) {
  SensitivityProfile morning = MediumProfile();
  SensitivityProfile afternoon = MediumProfile();
  afternoon.blockSize = 7;
  afternoon.closingRadius = 2;
  afternoon.backgroundThreshold = 3.0;
  CProfileSchedule schedule = MakeSchedule({morning, afternoon});
  schedule.windows[0] = DetectionWindow{true, 0, {0, 0}, {11, 59}};
  schedule.windows[1] = DetectionWindow{true, 1, {12, 0}, {23, 59}};
  clock_.SetLocal(test_support::kClockDay, 11, 59);
  Create(std::move(schedule), 56, 42);
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_EQ(detector_->BlocksX(), 4);

  clock_.SetLocal(test_support::kClockDay, 12, 0);
  // After the jump to 12:00, a further 2999 ms still leaves the morning threshold of 8.0. The
  // afternoon values are in place after one more millisecond and three frames.
  clock_.Advance(2999);
  ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
  EXPECT_EQ(detector_->Parameters().backgroundThreshold, 8.0);

  clock_.Advance(1);
  for (int frame = 0; frame < 3; ++frame) {
    Fill(frame % 2 == 0 ? 220 : 10);
    ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
    EXPECT_GE(detector_->CountRegions(), 0);
  }
  EXPECT_EQ(detector_->Parameters().backgroundThreshold, 3.0);
  EXPECT_EQ(detector_->Parameters().blockSize, 7);
  // The new thresholds apply at once, but block size and closing radius stay at the active 14 and
  // 0. That keeps the 56/14 = 4 by 42/14 = 3 map of 12 blocks.
  EXPECT_EQ(detector_->ActiveBlockSize(), 14);
  EXPECT_EQ(detector_->ActiveClosingRadius(), 0);
  EXPECT_EQ(detector_->BlocksX(), 4);
  EXPECT_EQ(detector_->MotionMap().size(), 4u * 3u);

  detector_->Stop();
  ASSERT_EQ(detector_->Start(Picture()), 1);
  // Only a new Start adopts block size 7, giving 56/7 = 8 by 42/7 = 6, that is 48 blocks.
  EXPECT_EQ(detector_->ActiveBlockSize(), 7);
  EXPECT_EQ(detector_->ActiveClosingRadius(), 2);
  EXPECT_EQ(detector_->BlocksX(), 8);
  EXPECT_EQ(detector_->MotionMap().size(), 8u * 6u);
}

TEST_F(MotionDetectorTest, OutOfRangeProfileIsNotApplied) {
  SensitivityProfile broken = MediumProfile();
  broken.frameMemoryWeight = -1;  // would divide by zero
  Create(broken, 28, 28);
  // Start still succeeds, but the broken profile is not applied, so the parameters keep a frame
  // memory weight of 10 and frames are processed normally.
  ASSERT_EQ(detector_->Start(Picture()), 1);
  EXPECT_EQ(detector_->Parameters().frameMemoryWeight, 10);
  EXPECT_EQ(detector_->ProcessFrame(Picture()), 1);
}

// Scenes for the comparison with the literal model: textured, noisy, with a moving object, a
// lighting change and a dark phase whose black pixels make some ratios not finite.
class SceneGenerator {
 public:
  // The base texture is fixed by the seed, and later frames draw noise from the same generator, so
  // a run repeats exactly for a given size and seed.
  SceneGenerator(int width, int height, unsigned seed) : w_(width), h_(height), random_(seed) {
    std::uniform_int_distribution<int> value(8, 250);
    base_.resize(static_cast<std::size_t>(w_ * h_));
    for (auto& v : base_) v = value(random_);
  }

  void Render(int frame, std::vector<std::uint8_t>& out) {
    std::uniform_int_distribution<int> noise(-3, 3);
    // Lighting is 1.0 until frame 18, 1.3 until frame 30 and 0.1 after that. The dark phase brings
    // values of 8..250 down to 0..25 before noise, so clamping yields black pixels.
    const double gain = frame >= 30 ? 0.1 : frame >= 18 ? 1.3 : 1.0;
    // The object moves 17 pixels right and 11 down per frame, wrapping around, and std::max keeps
    // the modulo away from a zero size.
    const int objectX = (frame * 17) % std::max(1, w_);
    const int objectY = (frame * 11) % std::max(1, h_);
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        int v = static_cast<int>(base_[static_cast<std::size_t>(y * w_ + x)] * gain) + noise(random_);
        // Inside the object, a w/3 by h/2 rectangle, each value is replaced by 255 - v/3.
        if (x >= objectX && x < objectX + w_ / 3 && y >= objectY && y < objectY + h_ / 2) v = 255 - v / 3;
        out[static_cast<std::size_t>(y * w_ + x)] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
      }
    }
  }

 private:
  int w_;
  int h_;
  std::mt19937 random_;
  std::vector<std::uint8_t> base_;
};

TEST_F(MotionDetectorTest, MatchesTheLiteralRulesBitForBit) {
  struct Scenario {
    const char* name;
    int width;
    int height;
    SensitivityProfile profile;
    bool masked;
  };
  std::vector<Scenario> scenarios;
  const auto add = [&](const char* name, int width, int height, bool masked, auto change) {
    SensitivityProfile p = MediumProfile();
    change(p);
    scenarios.push_back({name, width, height, p, masked});
  };
  add("medium light", 100, 72, false, [](SensitivityProfile&) {});
  add("extreme lighting with mask", 100, 72, true, [](SensitivityProfile& p) { p = BuiltInProfiles()[0]; });
  add("dark, small blocks, remainders", 53, 37, true, [](SensitivityProfile& p) {
    p = BuiltInProfiles()[4];
    p.blockSize = 5;
  });
  add("closing radius 1", 96, 64, false, [](SensitivityProfile& p) {
    p.blockSize = 4;
    p.closingRadius = 1;
    p.minimalSize = 3;
  });
  // With 6-pixel blocks the map is 40/6 = 6 blocks on each side.
  add("closing radius wider than the map", 40, 40, true, [](SensitivityProfile& p) {
    p.blockSize = 6;
    p.closingRadius = 4;
  });
  add("no light test, one-pixel blocks", 24, 18, false, [](SensitivityProfile& p) {
    p.blockSize = 1;
    p.lightInvariance = 0.0;
    p.minimalSize = 4;
    p.frameMemoryWeight = 0;
  });
  add("slow frame memory", 70, 42, false, [](SensitivityProfile& p) {
    p.frameMemoryWeight = 100;
    p.backgroundAdaptation = 0;
    p.noiseAdaptationWeight = 3;
    p.forgetting = 0;
    p.learning = 2;
  });

  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // Unmasked scenarios give the model an all-zero mask. Masked ones store a filled rectangle
    // over the upper right and pass the model the same bytes the detector reads.
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(s.width * s.height), 0);
    if (s.masked) {
      CRegionMask stored;
      ASSERT_TRUE(stored.Reset(s.width, s.height));
      stored.FillRect(s.width / 2, 0, s.width - 1, s.height / 3, 255);
      ASSERT_TRUE(stored.Save(dir_.File("mask.dat")));
      mask = stored.Bytes();
    } else {
      // Removing the file keeps an earlier masked scenario's mask from reaching this detector.
      std::filesystem::remove(dir_.File("mask.dat"));
    }
    Create(s.profile, s.width, s.height);
    SceneGenerator scene(s.width, s.height, 7);
    scene.Render(0, frame_);
    test_support::LiteralDetectorModel model(s.profile, s.width, s.height, mask);
    ASSERT_EQ(detector_->Start(Picture()), 1);
    model.Start(frame_);
    int framesWithMotion = 0;
    for (int frame = 1; frame < 40; ++frame) {
      SCOPED_TRACE(frame);
      scene.Render(frame, frame_);
      ASSERT_EQ(detector_->ProcessFrame(Picture()), 1);
      model.Process(frame_);
      // Every array is compared after each of the 39 frames, so a mismatch is reported at the
      // first frame where it appears.
      ASSERT_EQ(detector_->Background(), model.background);
      ASSERT_EQ(detector_->FrameMemory(), model.frameMemory);
      ASSERT_EQ(detector_->MeanDifference(), model.mean);
      ASSERT_EQ(detector_->Noise(), model.noise);
      ASSERT_EQ(detector_->MotionMap(), model.motion);
      const int regions = model.Label();
      ASSERT_EQ(detector_->CountRegions(), regions);
      ASSERT_EQ(detector_->LabelMap(), model.labels);
      framesWithMotion += regions > 0 ? 1 : 0;
    }
    // Each scenario must report regions in some frame, since otherwise agreement could come from
    // never marking motion.
    EXPECT_GT(framesWithMotion, 0);
  }
}

}  // namespace
}  // namespace korvan
