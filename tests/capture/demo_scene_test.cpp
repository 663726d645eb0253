/*
 * Checks the demo scene: the same time and seed always give the same picture, wrong sizes are
 * refused, the quiet stretch differs only by sensor noise, and a person crosses the room in turns
 * from each side. The last test feeds the scene to the motion detector at ten pictures a second
 * and checks that it reports the walk and stays quiet otherwise. Compare measures per-value
 * differences between two renders, split by a rectangle, and SamePixels checks exact equality.
 * Times are milliseconds counted against the scene's walk and cycle constants.
 */
#include "capture/demo_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/temp_dir.h"
#include "detect/grey_reduction.h"
#include "detect/motion_detector.h"

namespace korvan {
namespace {

constexpr std::int64_t kFrameMs = 100;  // the feeder's ten pictures a second

// Filled by Compare; tests that pass no area read meanOutside as the mean over the whole picture.
struct Difference {
  int largest = 0;           // over every colour value
  int largestOutside = 0;    // over those outside the rectangle
  double meanInside = 0.0;   // mean absolute difference inside the rectangle
  double meanOutside = 0.0;  // and outside it
};

// Walks each row as Width()*3 colour values, and x/3 gives the pixel column, so value 7 belongs to
// pixel 2. The rectangle is half-open: left and top are inside, right and bottom are not. Both
// images must share a's size.
Difference Compare(const CFrameImage& a, const CFrameImage& b, const DemoRect& area = {}) {
  Difference d;
  double inside = 0.0;
  double outside = 0.0;
  std::size_t insideCount = 0;
  std::size_t outsideCount = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width() * 3; ++x) {
      const int diff = std::abs(a.Row(y)[x] - b.Row(y)[x]);
      d.largest = std::max(d.largest, diff);
      const int px = x / 3;
      if (px >= area.left && px < area.right && y >= area.top && y < area.bottom) {
        inside += diff;
        ++insideCount;
      } else {
        d.largestOutside = std::max(d.largestOutside, diff);
        outside += diff;
        ++outsideCount;
      }
    }
  }
  // Guards against dividing by zero when the rectangle holds every pixel or none.
  d.meanInside = insideCount > 0 ? inside / static_cast<double>(insideCount) : 0.0;
  d.meanOutside = outsideCount > 0 ? outside / static_cast<double>(outsideCount) : 0.0;
  return d;
}

bool SamePixels(const CFrameImage& a, const CFrameImage& b) {
  for (int y = 0; y < a.Height(); ++y) {
    // Only the pixel values of each row are compared, so any bytes past them play no part.
    if (!std::equal(a.Row(y), a.Row(y) + a.Width() * 3, b.Row(y))) return false;
  }
  return true;
}

TEST(DemoScene, SameTimeAndSeedGiveTheSamePicture) {
  const CDemoScene scene;
  CFrameImage first;
  CFrameImage again;
  // Covers the start, the middle of a walk and a negative time of -1234500 ms.
  for (std::int64_t t : {std::int64_t{0}, kDemoWalkStartMs + 2500, -12345 * kFrameMs}) {
    ASSERT_TRUE(scene.Render(t, first));
    // A fresh scene for each render shows that the picture depends on time and seed alone, not on
    // earlier renders.
    ASSERT_TRUE(CDemoScene().Render(t, again));
    EXPECT_EQ(first.Width(), kDemoSceneDefaultWidth);
    EXPECT_EQ(first.Height(), kDemoSceneDefaultHeight);
    EXPECT_TRUE(SamePixels(first, again)) << t;
  }
  // The same size with a third argument of 7 must change the room by more than one level on
  // average.
  ASSERT_TRUE(CDemoScene(640, 480, 7).Render(0, again));
  ASSERT_TRUE(scene.Render(0, first));
  EXPECT_GT(Compare(first, again).meanOutside, 1.0) << "another seed paints another room";
}

TEST(DemoScene, RendersAtTheRequestedSizeAndRefusesUnusableOnes) {
  CFrameImage image;
  // The image starts at 8x8, so the checks show that Render resizes it.
  ASSERT_TRUE(image.Allocate(8, 8));
  ASSERT_TRUE(CDemoScene(320, 240).Render(kDemoWalkStartMs + 3000, image));
  EXPECT_EQ(image.Width(), 320);
  EXPECT_EQ(image.Height(), 240);
  // Zero width, negative height and an oversized request; each refusal must leave the earlier
  // 320x240 image as it was.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 480}, {640, -1}, {100000, 100000}}) {
    CDemoScene scene(w, h);
    EXPECT_FALSE(scene.Render(0, image)) << w << "x" << h;
    EXPECT_EQ(image.Width(), 320) << "a refused render leaves the image alone";
  }
}

TEST(DemoScene, QuietPartDiffersOnlyByNoise) {
  const CDemoScene scene;
  CFrameImage a;
  CFrameImage b;
  ASSERT_TRUE(scene.Render(1000, a));
  ASSERT_TRUE(scene.Render(1000 + kFrameMs, b));
  const Difference d = Compare(a, b);
  // Each picture's noise is within kDemoNoiseAmplitude of the still room, so two pictures differ
  // by at most twice that.
  EXPECT_LE(d.largest, 2 * kDemoNoiseAmplitude);
  EXPECT_GT(d.meanOutside, 0.5) << "the sensor noise changes from picture to picture";
  EXPECT_LT(d.meanOutside, 3.0);
  EXPECT_FALSE(scene.IsWalking(1000));
  EXPECT_TRUE(scene.WalkerArea(1000).Empty());
  // The whole quiet stretch, into the next cycle, shows the same still room.
  for (std::int64_t t : {kDemoWalkStartMs - kFrameMs, kDemoWalkStartMs + kDemoWalkMs, kDemoCycleMs + 500}) {
    ASSERT_TRUE(scene.Render(t, b));
    // Compared with the picture at 1000 ms: just before the walk, the instant it ends (so the
    // walk's span is half-open) and 500 ms into the next cycle.
    EXPECT_LE(Compare(a, b).largest, 2 * kDemoNoiseAmplitude) << t;
  }
}

TEST(DemoScene, WalkerCrossesThePictureAndLeavesEverythingElseAlone) {
  const CDemoScene scene;
  CFrameImage still;
  CFrameImage frame;
  // Reference taken one picture before the walk begins.
  ASSERT_TRUE(scene.Render(kDemoWalkStartMs - kFrameMs, still));

  int previousCentre = -1;
  int frames = 0;
  // Samples every 400 ms, keeping one second away from entry and exit. With a 4800 ms walk this
  // gives (4800-2000)/400+1 = 8 frames, the least that the count check below accepts.
  for (std::int64_t t = kDemoWalkStartMs + 1000; t <= kDemoWalkStartMs + kDemoWalkMs - 1000; t += 400, ++frames) {
    ASSERT_TRUE(scene.IsWalking(t));
    const DemoRect area = scene.WalkerArea(t);
    ASSERT_FALSE(area.Empty()) << t;
    ASSERT_TRUE(scene.Render(t, frame));
    // The person must raise the mean inside the area by more than 10, while no value outside it
    // moves beyond the noise bound.
    const Difference d = Compare(still, frame, area);
    EXPECT_GT(d.meanInside, 10.0) << "the person stands out at " << t;
    EXPECT_LE(d.largestOutside, 2 * kDemoNoiseAmplitude) << "nothing else changes at " << t;
    // previousCentre starts at -1 so the first centre always passes; later centres must rise
    // strictly.
    const int centre = (area.left + area.right) / 2;
    EXPECT_GT(centre, previousCentre) << "the first person walks left to right";
    previousCentre = centre;
  }
  EXPECT_GE(frames, 8);

  // The next one comes back the other way, and both leave the picture.
  const DemoRect early = scene.WalkerArea(kDemoCycleMs + kDemoWalkStartMs + 1000);
  const DemoRect late = scene.WalkerArea(kDemoCycleMs + kDemoWalkStartMs + kDemoWalkMs - 1000);
  EXPECT_GT(early.left, late.left);
  // At the walk's first and last millisecond the area is empty, so the person is off the picture.
  EXPECT_TRUE(scene.WalkerArea(kDemoWalkStartMs).Empty() && scene.WalkerArea(kDemoWalkStartMs + kDemoWalkMs - 1).Empty())
      << "the walk starts and ends outside the picture";
}

// The station's detector with its default profile, on full-size grey pictures of the scene.
TEST(DemoScene, DetectorSeesTheWalkAndThenQuiet) {
  const CDemoScene scene;
  CFrameImage frame;
  ASSERT_TRUE(scene.Render(0, frame));
  const int w = frame.Width();
  const int h = frame.Height();
  CGreyImage grey;
  ASSERT_TRUE(grey.Allocate(w, h));
  // A failed assertion inside the lambda ends only the lambda, not the test.
  auto reduce = [&] { ASSERT_TRUE(ReduceToGrey(frame.View(), 1, grey)); };

  test::CTempDir dir;
  const CManualClock clock;  // the default window covers the whole day
  CMotionDetector detector{CProfileSchedule(clock)};
  // Keeps the mask file inside the private temporary directory.
  detector.SetMaskFileName(dir.File("mask.dat"));
  reduce();
  // The size is set before Start, which takes the first grey picture at time 0.
  ASSERT_EQ(detector.SetPictureSize(w, h), 1);
  ASSERT_EQ(detector.Start(grey.View()), 1);

  int walkingFrames = 0;
  int framesWithMotion = 0;
  int longestGap = 0;
  int gap = 0;
  // Runs from 100 ms through the first cycle's walk and stops where the second walk would start.
  for (std::int64_t t = kFrameMs; t < kDemoCycleMs + kDemoWalkStartMs; t += kFrameMs) {
    ASSERT_TRUE(scene.Render(t, frame));
    reduce();
    ASSERT_EQ(detector.ProcessFrame(grey.View()), 1);
    const int regions = detector.CountRegions();
    if (scene.IsWalking(t)) {
      ++walkingFrames;
      if (regions > 0) ++framesWithMotion;
      // Gaps count while the whole person is in the picture, not while entering or leaving.
      const DemoRect area = scene.WalkerArea(t);
      // A picture with regions resets the gap and one without lengthens it, but only while the
      // area lies strictly inside the picture's width.
      if (area.left > 0 && area.right < w) gap = regions > 0 ? 0 : gap + 1;
      longestGap = std::max(longestGap, gap);
    } else if (t < kDemoWalkStartMs || t >= kDemoWalkStartMs + kDemoWalkMs + 2000) {
      // Quiet is checked only before the walk and from two seconds (twenty pictures) after it,
      // giving the detector time to settle.
      EXPECT_EQ(regions, 0) << "still room at " << t;
    }
  }
  // Integer maths: with 30 walking pictures, more than 20 must show motion.
  EXPECT_GT(framesWithMotion, walkingFrames * 2 / 3);
  // The station holds motion for five pictures, so shorter gaps keep one alarm going.
  EXPECT_LT(longestGap, 5);
}

}  // namespace
}  // namespace korvan
