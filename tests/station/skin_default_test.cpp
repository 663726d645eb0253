// The skin that ships with the station: every picture decodes and the buttons fit the
// background without covering each other.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/frame_jpeg.h"
#include "image/frame_image.h"
#include "station/skin_button_state.h"
#include "station/skin_layout.h"

namespace korvan {
namespace {

// The shipped skin in the source tree (the data directory is tests/data there).
const std::string kSkinDir =
    std::filesystem::path(KORVAN_TEST_DATA_DIR).parent_path().parent_path().string() +
    "/resources/station/skin/";

// Where a button's frame lands on the background: its top-left corner and frame size, in pixels.
struct Placed {
  int x, y, w, h;
};

// Mean absolute difference of two frames of a strip.
double FrameDifference(const CFrameImage& strip, int width, int a, int b) {
  // Sums the byte differences of frames a and b row by row, frame n starting at byte n * width *
  // 3, and divides by the bytes compared; identical frames give 0 and the largest result is 255.
  long total = 0;
  for (int y = 0; y < strip.Height(); ++y) {
    const std::uint8_t* row = strip.Row(y);
    for (int x = 0; x < width * 3; ++x) total += std::abs(row[a * width * 3 + x] - row[b * width * 3 + x]);
  }
  return static_cast<double>(total) / (width * 3 * strip.Height());
}

TEST(DefaultSkinTest, PicturesDecodeAndButtonsFitWithoutOverlapping) {
  const SkinLayout layout = LoadSkinLayout(kSkinDir);
  CFrameImage background;
  ASSERT_TRUE(DecodeJpegFile(kSkinDir + layout.background, background));

  Placed placed[kSkinButtonCount];
  for (std::size_t i = 0; i < kSkinButtonCount; ++i) {
    const SkinButtonRow& row = kSkinButtonRows[i];
    CFrameImage strip;
    ASSERT_TRUE(DecodeJpegFile(kSkinDir + layout.buttons[i].picture, strip)) << row.control;
    CSkinButtonState state;
    ASSERT_TRUE(state.Init(strip, row.kind, row.tip, row.alternateTip)) << row.control;
    // The strip must split into whole frames, since the integer frame width leaves any remainder
    // unused.
    EXPECT_EQ(strip.Width() % SkinFrameCount(row.kind), 0) << row.control;

    int active = 0;
    for (int y = 0; y < state.FrameHeight(); ++y) {
      for (int x = 0; x < state.FrameWidth(); ++x) active += state.Inside(x, y) ? 1 : 0;
    }
    // The shape must cover more than a quarter of the frame and less than all of it.
    EXPECT_GT(active, state.FrameWidth() * state.FrameHeight() / 4) << row.control;
    EXPECT_LT(active, state.FrameWidth() * state.FrameHeight()) << row.control;

    // Each state a person can see looks different from the normal frame.
    const int w = state.FrameWidth();
    if (row.kind == SkinButtonKind::kIndicator) {
      // An indicator has no hot or pressed frame, so only the on frame 4 and the inactive frame 5
      // are compared, with the on frame needing the clearer difference.
      EXPECT_GT(FrameDifference(strip, w, 1, 4), 4.0) << row.control;
      EXPECT_GT(FrameDifference(strip, w, 1, 5), 1.0) << row.control;
    } else {
      // Frames 2 to 5 are hot, pressed, on and inactive; a two-set button also needs frame 6, the
      // first of its alternate set, to differ.
      for (int frame = 2; frame <= 5; ++frame) {
        EXPECT_GT(FrameDifference(strip, w, 1, frame), 1.0) << row.control << " frame " << frame;
      }
      if (row.kind == SkinButtonKind::kTwoSets) {
        EXPECT_GT(FrameDifference(strip, w, 1, 6), 1.0) << row.control;
      }
    }

    int x = 0;
    int y = 0;
    // SkinButtonPosition resolves the stored place, giving the row's default where an entry holds
    // -1.
    SkinButtonPosition(layout, i, x, y);
    placed[i] = {x, y, state.FrameWidth(), state.FrameHeight()};
    EXPECT_GE(x, 0) << row.control;
    EXPECT_GE(y, 0) << row.control;
    EXPECT_LE(x + placed[i].w, background.Width()) << row.control;
    EXPECT_LE(y + placed[i].h, background.Height()) << row.control;
  }
  for (std::size_t i = 0; i < kSkinButtonCount; ++i) {
    for (std::size_t j = i + 1; j < kSkinButtonCount; ++j) {
      const Placed& a = placed[i];
      const Placed& b = placed[j];
      // Two rectangles are apart when one ends at or before the other starts on either axis, so
      // touching edges count as apart.
      const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
      EXPECT_TRUE(apart) << kSkinButtonRows[i].control << " / " << kSkinButtonRows[j].control;
    }
  }
}

}  // namespace
}  // namespace korvan
