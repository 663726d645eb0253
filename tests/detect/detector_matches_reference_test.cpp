// The station's detector against a plain implementation written independently from the same
// description: every motion map and region count must agree exactly, frame by frame.
#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "detect/motion_detector.h"
#include "detect/profile_schedule.h"
#include "tests/detect/reference/reference_detector.h"

namespace korvan {
namespace {

// A deterministic scene: textured background with sensor noise, a bright object crossing the
// view, a few black pixels (zero background) and a sudden lighting change half-way.
class Scene {
 public:
  Scene(int width, int height) : width_(width), height_(height) {}

  std::vector<std::uint8_t> Frame(int index) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width_) * height_);
    // The object enters once the noise model has settled; the light changes later.
    const double light = index >= 70 && index < 76 ? 1.6 : 1.0;
    const int objectX = index < 40 ? -100 : ((index - 40) * 3) % (width_ + 40) - 30;
    const int objectY = height_ / 3 + (index % 7);
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        int value = 60 + (x * 7 + y * 3) % 50 + static_cast<int>(Next() % 9) - 4;
        if (x >= objectX && x < objectX + 34 && y >= objectY && y < objectY + 30) value = (x / 3 + y / 3) % 2 ? 250 : 150;
        if ((x * 31 + y * 17) % 2111 == 0) value = 0;  // a few black pixels
        value = static_cast<int>(value * light);
        grey[static_cast<std::size_t>(y) * width_ + x] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
      }
    }
    return grey;
  }

 private:
  std::uint32_t Next() { return state_ = state_ * 1664525u + 1013904223u, state_ >> 24; }
  int width_;
  int height_;
  std::uint32_t state_ = 12345;
};

reference::Params ReferenceParams(const SensitivityProfile& p) {
  reference::Params r;
  r.blockSize = p.blockSize;
  r.backgroundAdaptation = p.backgroundAdaptation;
  r.frameMemoryWeight = p.frameMemoryWeight;
  r.backgroundThreshold = p.backgroundThreshold;
  r.lightInvariance = p.lightInvariance;
  r.noiseAdaptationWeight = p.noiseAdaptationWeight;
  r.forgetting = p.forgetting;
  r.learning = p.learning;
  r.noiseThreshold = p.noiseThreshold;
  r.minimalSize = p.minimalSize;
  r.closingRadius = p.closingRadius;
  return r;
}

// A schedule whose one window covers the whole day with profile `index` of `profiles`.
CProfileSchedule ScheduleSelecting(const std::vector<SensitivityProfile>& profiles, int index) {
  static const CManualClock clock(1000);  // any time of day: the window covers it
  CProfileSchedule schedule(clock);
  schedule.Profiles() = profiles;
  for (auto& window : schedule.windows) window.enabled = false;
  schedule.windows[0] = DetectionWindow{true, index, {0, 0}, {23, 59}};
  return schedule;
}

void ExpectSameResults(const SensitivityProfile& profile, const std::vector<SensitivityProfile>& profiles, int index,
                       bool masked) {
  constexpr int kWidth = 100;  // leaves a remainder for every block size
  constexpr int kHeight = 75;
  Scene scene(kWidth, kHeight);
  std::vector<std::uint8_t> grey = scene.Frame(0);  // the background starts from a quiet frame

  std::vector<std::uint8_t> mask;
  if (masked) {
    mask.assign(grey.size(), 0);
    for (int y = 40; y < 60; ++y) {
      for (int x = 10; x < 35; ++x) mask[y * kWidth + x] = 1;
    }
  }

  CMotionDetector detector(ScheduleSelecting(profiles, index));
  detector.SetMaskFileName("/nonexistent/mask.dat");
  ASSERT_EQ(detector.SetPictureSize(kWidth, kHeight), 1);
  if (masked) {
    CRegionMask* editable = detector.EditableMask();
    ASSERT_NE(editable, nullptr);
    for (int y = 0; y < kHeight; ++y) std::copy_n(mask.data() + y * kWidth, kWidth, editable->Row(y));
  }
  ASSERT_EQ(detector.Start(GreyView{grey.data(), kWidth, kHeight, kWidth}), 1);
  ASSERT_TRUE(detector.Parameters().SameParameters(profile));
  reference::Detector expected(kWidth, kHeight, ReferenceParams(profile), mask, grey);

  int framesWithMotion = 0;
  for (int frame = 1; frame < 100; ++frame) {
    grey = scene.Frame(frame);
    ASSERT_EQ(detector.ProcessFrame(GreyView{grey.data(), kWidth, kHeight, kWidth}), 1);
    expected.ProcessFrame(grey);
    ASSERT_EQ(detector.MotionMap(), expected.Map()) << profile.name << " frame " << frame;
    const int regions = detector.CountRegions();
    ASSERT_EQ(regions, expected.CountRegions()) << profile.name << " frame " << frame;
    framesWithMotion += regions > 0;
  }
  EXPECT_GT(framesWithMotion, 0) << profile.name << ": the scene must exercise motion";
}

TEST(DetectorMatchesReference, EveryBuiltInProfileWithAndWithoutMask) {
  const std::vector<SensitivityProfile> profiles = BuiltInProfiles();
  for (int index = 0; index < static_cast<int>(profiles.size()); ++index) {
    for (bool masked : {false, true}) {
      SCOPED_TRACE(profiles[index].name + (masked ? " masked" : ""));
      ExpectSameResults(profiles[index], profiles, index, masked);
    }
  }
}

TEST(DetectorMatchesReference, ClosingAndSizeFilterProfiles) {
  std::vector<SensitivityProfile> profiles = BuiltInProfiles();
  for (const auto& [closing, minimal, block] : {std::tuple{1, 3, 8}, {2, 0, 10}, {1, 1, 6}}) {
    SensitivityProfile custom = profiles[3];
    custom.name = "custom";
    custom.builtIn = false;
    custom.closingRadius = closing;
    custom.minimalSize = minimal;
    custom.blockSize = block;
    custom.lightInvariance = closing == 2 ? 0.0 : custom.lightInvariance;
    profiles.push_back(custom);
    SCOPED_TRACE(testing::Message() << "closing " << closing << " minimal " << minimal << " block " << block);
    ExpectSameResults(custom, profiles, static_cast<int>(profiles.size()) - 1, closing == 1);
  }
}

}  // namespace
}  // namespace korvan
