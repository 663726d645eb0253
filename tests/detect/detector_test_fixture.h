#pragma once
// A detector over a caller-owned grey image, with one profile in force all day and clocks that
// the test moves by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "detect/motion_detector.h"
#include "common/temp_dir.h"

namespace korvan::test_support {

// The day the fixture's clock stands on, at noon until the test moves it.
inline constexpr CalendarDate kClockDay{2024, 6, 3};

// The built-in "level 4 (Medium light)" profile as a user profile, for tests to adjust.
inline SensitivityProfile MediumProfile() {
  SensitivityProfile p = BuiltInProfiles()[3];
  p.name = "test";
  p.builtIn = false;
  return p;
}

// Small blocks, every block change that passes the thresholds is motion and no region is dropped,
// so a test can draw the motion map it wants.
inline SensitivityProfile DrawingProfile(int closingRadius = 0, int minimalSize = 1) {
  SensitivityProfile p = MediumProfile();
  p.blockSize = 2;
  p.lightInvariance = 0.0;
  p.minimalSize = minimalSize;
  p.closingRadius = closingRadius;
  return p;
}

class DetectorFixture : public ::testing::Test {
 protected:
  DetectorFixture() { clock_.SetLocal(kClockDay, 12, 0); }

  CProfileSchedule MakeSchedule(std::vector<SensitivityProfile> profiles) {
    CProfileSchedule schedule(clock_);
    schedule.Profiles() = std::move(profiles);
    schedule.windows[0] = DetectionWindow{true, 0, {0, 0}, {23, 59}};
    return schedule;
  }

  void Create(CProfileSchedule schedule, int width, int height) {
    detector_ = std::make_unique<CMotionDetector>(std::move(schedule));
    detector_->SetMaskFileName(dir_.File("mask.dat"));
    width_ = width;
    height_ = height;
    frame_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    ASSERT_EQ(detector_->SetPictureSize(width, height), 1);
  }

  void Create(const SensitivityProfile& profile, int width, int height) {
    Create(MakeSchedule({profile}), width, height);
  }

  GreyView Picture() const {
    return GreyView{frame_.data(), width_, height_, static_cast<std::size_t>(width_)};
  }

  std::uint8_t& Pixel(int x, int y) { return frame_[static_cast<std::size_t>(y * width_ + x)]; }

  void Fill(std::uint8_t value) { std::fill(frame_.begin(), frame_.end(), value); }

  void FillBlock(int blockSize, int blockRow, int blockColumn, std::uint8_t value) {
    for (int y = blockRow * blockSize; y < (blockRow + 1) * blockSize; ++y) {
      for (int x = blockColumn * blockSize; x < (blockColumn + 1) * blockSize; ++x) Pixel(x, y) = value;
    }
  }

  // Blocks marked '#' get 200, the others 0.
  void DrawBlocks(int blockSize, const std::vector<std::string>& pattern) {
    for (int i = 0; i < static_cast<int>(pattern.size()); ++i) {
      for (int j = 0; j < static_cast<int>(pattern[static_cast<std::size_t>(i)].size()); ++j) {
        FillBlock(blockSize, i, j, pattern[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] == '#' ? 200 : 0);
      }
    }
  }

  // The motion map as rows of '#' (motion) and '.' (quiet).
  std::vector<std::string> Map() const {
    std::vector<std::string> rows;
    for (int i = 0; i < detector_->BlocksY(); ++i) {
      std::string row;
      for (int j = 0; j < detector_->BlocksX(); ++j) row += detector_->MotionAt(i, j) == kMotion ? '#' : '.';
      rows.push_back(row);
    }
    return rows;
  }

  // Starts on a black image and shows the drawn blocks in the first frame: with DrawingProfile
  // exactly the drawn blocks are candidates, so the map shows what closing and filtering made of
  // them.
  std::vector<std::string> MapAfterDrawing(const SensitivityProfile& profile, const std::vector<std::string>& pattern) {
    const int bs = profile.blockSize;
    Create(profile, static_cast<int>(pattern[0].size()) * bs, static_cast<int>(pattern.size()) * bs);
    EXPECT_EQ(detector_->Start(Picture()), 1);
    DrawBlocks(bs, pattern);
    EXPECT_EQ(detector_->ProcessFrame(Picture()), 1);
    return Map();
  }

  test::CTempDir dir_;
  CManualClock clock_{1'000'000};
  std::unique_ptr<CMotionDetector> detector_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> frame_;
};

}  // namespace korvan::test_support
