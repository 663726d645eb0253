/*
 * Checks that a width maps to its entry in kFrameResolutions and that entries read as "width x
 * height".
 */
#include "capture/frame_resolutions.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(FrameResolutions, PreselectsTheEntryOfTheCurrentWidth) {
  // Widths not in the list, such as 200 or 0, fall back to entry 0.
  const std::pair<int, int> cases[] = {{160, 0}, {176, 1}, {240, 2}, {320, 3},
                                       {352, 4}, {640, 5}, {200, 0}, {0, 0}};
  for (const auto& [width, entry] : cases) {
    EXPECT_EQ(ResolutionEntryForWidth(width), entry) << "width " << width;
  }
}

TEST(FrameResolutions, ListTexts) {
  EXPECT_EQ(ResolutionText(kFrameResolutions[0]), "160 x 120");
  EXPECT_EQ(ResolutionText(kFrameResolutions[5]), "640 x 480");
}

}  // namespace
}  // namespace korvan
