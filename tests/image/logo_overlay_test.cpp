/*
 * Checks placing a logo on a picture and drawing it. PlaceLogo gives the top-left corner for each
 * of nine column and row choices, or nothing when the logo does not fit. DrawLogo copies the logo
 * to that place and skips pure black pixels when the logo is transparent. Logos are built in
 * memory with 0xEE padding, so a reader that ignored the stride would show it. A disabled or
 * absent logo draws nothing and counts as success; a logo that does not fit makes DrawLogo return
 * false.
 */
#include "image/logo_overlay.h"

#include <gtest/gtest.h>

#include "image/stamp_test_env.h"

namespace korvan {
namespace {

using test::Colour;

constexpr Colour kGrey{90, 90, 90};
constexpr Colour kBlack{0, 0, 0};

// blackX names the column whose row-1 pixel is red only, (0, 0, 7), instead of the usual gradient;
// the default of -1 never matches.
Colour LogoPixel(int x, int y, int blackX = -1) {
  if (x == blackX && y == 1) return {0, 0, 7};
  return {static_cast<std::uint8_t>(x + 1), static_cast<std::uint8_t>(y + 1), 7};
}

// A logo of the size whose pixels are (x + 1, y + 1, 7), with pure black at `blackX` in row 0
// and red only (0, 0, 7) under it, which is not black.
std::shared_ptr<const CLogoBitmap> MakeLogo(int width, int height, int blackX = -1) {
  auto logo = std::make_shared<CLogoBitmap>();
  logo->width = width;
  logo->height = height;
  // Rounded up to a multiple of 4: width 4 gives 12 and width 2 gives 8.
  logo->stride = (width * 3 + 3) & ~3;
  logo->pixels.assign(static_cast<std::size_t>(logo->stride * height), 0xEE);  // padding
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = logo->pixels.data() + y * logo->stride + x * 3;
      const Colour c = x == blackX && y == 0 ? kBlack : LogoPixel(x, y, blackX);
      p[0] = c.b;
      p[1] = c.g;
      p[2] = c.r;
    }
  }
  return logo;
}


OverlaySnapshot Overlay(std::shared_ptr<const CLogoBitmap> logo, LogoColumn column, LogoRow row,
                        bool transparent = false) {
  // Always enabled; transparency, place and logo are taken as given.
  return {true, transparent, column, row, std::move(logo)};
}

TEST(PlaceLogoTest, NinePlacesOnA320By240Picture) {
  struct Case {
    LogoColumn column;
    LogoRow row;
    int x;
    int y;
  };
  const Case cases[] = {
      {LogoColumn::kLeft, LogoRow::kTop, 0, 0},         {LogoColumn::kCenter, LogoRow::kTop, 110, 0},
      {LogoColumn::kRight, LogoRow::kTop, 220, 0},      {LogoColumn::kLeft, LogoRow::kCenter, 0, 100},
      {LogoColumn::kCenter, LogoRow::kCenter, 110, 100}, {LogoColumn::kRight, LogoRow::kCenter, 220, 100},
      {LogoColumn::kLeft, LogoRow::kBottom, 0, 200},    {LogoColumn::kCenter, LogoRow::kBottom, 110, 200},
      {LogoColumn::kRight, LogoRow::kBottom, 220, 200},
  };
  for (const Case& c : cases) {
    // A 100 x 40 logo leaves 220 x 200 free: left, centre and right put x at 0, 110 and 220, and
    // top, centre and bottom put y at 0, 100 and 200.
    const auto at = PlaceLogo(320, 240, 100, 40, c.column, c.row);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->x, c.x);
    EXPECT_EQ(at->y, c.y);
  }
  // Odd space left over: integer halves.
  EXPECT_EQ(PlaceLogo(11, 8, 4, 3, LogoColumn::kCenter, LogoRow::kCenter)->x, 3);
  EXPECT_EQ(PlaceLogo(11, 8, 4, 3, LogoColumn::kCenter, LogoRow::kCenter)->y, 2);
  // An exact fit is placed; one pixel over on either side is not.
  EXPECT_TRUE(PlaceLogo(320, 240, 320, 240, LogoColumn::kRight, LogoRow::kBottom).has_value());
  EXPECT_FALSE(PlaceLogo(320, 240, 321, 10, LogoColumn::kLeft, LogoRow::kTop).has_value());
  EXPECT_FALSE(PlaceLogo(320, 240, 10, 241, LogoColumn::kLeft, LogoRow::kTop).has_value());
}

class LogoOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(image_.Allocate(10, 8));
    test::Fill(image_, kGrey);
  }
  BgrView Surface() { return image_.View(); }

  CFrameImage image_;
};

TEST_F(LogoOverlayTest, OpaqueLogoIsCopiedWholeAtItsPlace) {
  // Right and bottom on 10 x 8 give x = 10 - 4 = 6 and y = 8 - 3 = 5, so logo column 1's black
  // pixel lands at (7, 5) and is copied, because the logo is opaque.
  ASSERT_TRUE(DrawLogo(Surface(), Overlay(MakeLogo(4, 3, 1), LogoColumn::kRight, LogoRow::kBottom)));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inLogo = x >= 6 && y >= 5;
      const Colour expected = !inLogo ? kGrey : (x == 7 && y == 5) ? kBlack : LogoPixel(x - 6, y - 5, 1);
      EXPECT_EQ(test::PixelAt(image_, x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(LogoOverlayTest, TransparentLogoLeavesPureBlackOut) {
  // At the top left, the black pixel falls at (1, 0) and leaves the grey; column 4 lies past the
  // 4-wide logo.
  ASSERT_TRUE(DrawLogo(Surface(), Overlay(MakeLogo(4, 3, 1), LogoColumn::kLeft, LogoRow::kTop, true)));
  EXPECT_EQ(test::PixelAt(image_, 0, 0), LogoPixel(0, 0));
  EXPECT_EQ(test::PixelAt(image_, 1, 0), kGrey);
  EXPECT_EQ(test::PixelAt(image_, 1, 1), (Colour{0, 0, 7})) << "red only is not black";
  EXPECT_EQ(test::PixelAt(image_, 2, 0), LogoPixel(2, 0));
  EXPECT_EQ(test::PixelAt(image_, 3, 2), LogoPixel(3, 2));
  EXPECT_EQ(test::PixelAt(image_, 4, 0), kGrey);
}

TEST_F(LogoOverlayTest, TooLargeSwitchedOffOrMissingLogoDrawsNothing) {
  // 11 wide or 9 high cannot fit a 10 x 8 picture.
  EXPECT_FALSE(DrawLogo(Surface(), Overlay(MakeLogo(11, 2), LogoColumn::kLeft, LogoRow::kTop)));
  EXPECT_FALSE(DrawLogo(Surface(), Overlay(MakeLogo(2, 9), LogoColumn::kLeft, LogoRow::kTop)));
  OverlaySnapshot off = Overlay(MakeLogo(2, 2), LogoColumn::kLeft, LogoRow::kTop);
  off.enable = false;
  // A switched-off overlay and a missing logo both succeed without touching a pixel.
  EXPECT_TRUE(DrawLogo(Surface(), off));
  EXPECT_TRUE(DrawLogo(Surface(), Overlay(nullptr, LogoColumn::kLeft, LogoRow::kTop)));
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) ASSERT_EQ(test::PixelAt(image_, x, y), kGrey);
  }
}

TEST(DrawLogoTest, DrawsIntoUnpaddedRows) {
  // 5 pixels a row: 15 bytes, not a multiple of 4, so a padded stride would misplace rows.
  std::vector<std::uint8_t> pixels(5 * 3 * 4, 0x33);
  // A stride of 15 with no padding; the view is given data, width, height and stride.
  const BgrView view{pixels.data(), 5, 4, 15};
  ASSERT_TRUE(DrawLogo(view, Overlay(MakeLogo(2, 2), LogoColumn::kCenter, LogoRow::kBottom)));
  auto at = [&](int x, int y) {
    const std::uint8_t* p = pixels.data() + (y * 5 + x) * 3;
    return Colour{p[0], p[1], p[2]};
  };
  // Centre and bottom on 5 x 4 give x = (5 - 2) / 2 = 1 and y = 4 - 2 = 2.
  EXPECT_EQ(at(1, 2), LogoPixel(0, 0));
  EXPECT_EQ(at(2, 3), LogoPixel(1, 1));
  EXPECT_EQ(at(3, 3), (Colour{0x33, 0x33, 0x33}));
  EXPECT_EQ(at(0, 2), (Colour{0x33, 0x33, 0x33}));
  // A 6-wide logo does not fit 5 columns.
  EXPECT_FALSE(DrawLogo(view, Overlay(MakeLogo(6, 1), LogoColumn::kLeft, LogoRow::kTop)));
}

}  // namespace
}  // namespace korvan
