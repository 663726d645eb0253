#include "image/timestamp_drawing.h"

#include <gtest/gtest.h>

#include "image/stamp_test_env.h"

namespace korvan {
namespace {

using test::Colour;
using test::PixelAt;

constexpr Colour kGrey{90, 90, 90};
constexpr Colour kRed{0, 0, 255};
constexpr Colour kBlue{255, 0, 0};

ImageSettings Stamp(DigitSize size, bool transparent) {
  ImageSettings settings;
  settings.stampEnable = true;
  settings.digitSize = size;
  settings.stampTransparent = transparent;
  settings.textColour = 0x0000FF;  // red in the low byte
  settings.backColour = 0xFF0000;  // blue in the high byte
  return settings;
}

constexpr StampTime kChristmas{2023, 12, 25, 13, 47, 9};

class TimestampDrawingTest : public ::testing::Test {
 protected:
  // A grey picture of the size with the stamp drawn.
  void Draw(int width, int height, const ImageSettings& settings, const StampTime& time = kChristmas) {
    ASSERT_TRUE(image_.Allocate(width, height));
    test::Fill(image_, kGrey);
    DrawTimestamp(image_.View(), settings, time);
  }

  // Pixels no longer grey must lie exactly in the given rectangles (x0, y0, x1, y1 inclusive),
  // and with an opaque stamp every pixel in them changes.
  void ExpectChangedOnlyIn(std::initializer_list<std::array<int, 4>> boxes, bool everyPixel) {
    for (int y = 0; y < image_.Height(); ++y) {
      for (int x = 0; x < image_.Width(); ++x) {
        bool inside = false;
        for (const auto& b : boxes) inside = inside || (x >= b[0] && x <= b[2] && y >= b[1] && y <= b[3]);
        const bool changed = !(PixelAt(image_, x, y) == kGrey);
        ASSERT_TRUE(inside || !changed) << "changed outside at " << x << "," << y;
        ASSERT_TRUE(!inside || !everyPixel || changed) << "unpainted at " << x << "," << y;
      }
    }
  }

  CFrameImage image_;
};

TEST(StampTextTest, DateOrderAndZeroPadding) {
  EXPECT_EQ(StampDateText({2024, 3, 7, 0, 0, 0}, DateOrder::kDayMonthYear), "07;03;2024");
  EXPECT_EQ(StampDateText({2024, 3, 7, 0, 0, 0}, DateOrder::kMonthDayYear), "03;07;2024");
  EXPECT_EQ(StampDateText({987, 11, 30, 0, 0, 0}, DateOrder::kDayMonthYear), "30;11;0987");
  EXPECT_EQ(StampTimeText({2024, 1, 1, 5, 4, 3}), "05:04:03");
  EXPECT_EQ(StampTimeText({2024, 1, 1, 23, 59, 59}), "23:59:59");
}

TEST_F(TimestampDrawingTest, NormalDigitsSitAtTheFixedOffsetsFromTheLowerRightCorner) {
  Draw(320, 240, Stamp(DigitSize::kNormal, false));
  // Date 210..309 x 190..210, time 230..309 x 215..235; an opaque stamp paints whole cells.
  ExpectChangedOnlyIn({{210, 190, 309, 210}, {230, 215, 309, 235}}, true);
}

TEST_F(TimestampDrawingTest, SmallDigitsSitAtTheFixedOffsetsFromTheLowerRightCorner) {
  Draw(320, 240, Stamp(DigitSize::kSmall, false));
  // 9 x 18 cells: the date from (210, 190), the time from (210 + 18, 240 - 18 - 4).
  ExpectChangedOnlyIn({{210, 190, 299, 207}, {228, 218, 299, 235}}, true);
}

TEST_F(TimestampDrawingTest, LitSegmentsTakeTheTextColourAndUnlitOnesTheBackground) {
  Draw(320, 240, Stamp(DigitSize::kNormal, false));
  // "25;12;2023": the '2' at x 210 has its top bar but not its upper left bar.
  EXPECT_EQ(PixelAt(image_, 212, 191), kRed);
  EXPECT_EQ(PixelAt(image_, 211, 194), kBlue);
  EXPECT_EQ(PixelAt(image_, 210, 190), kBlue) << "the cell's empty border";
  // The ';' at x 230 is a dash: middle bar lit, top bar not.
  EXPECT_EQ(PixelAt(image_, 233, 200), kRed);
  EXPECT_EQ(PixelAt(image_, 232, 191), kBlue);
  // "13:47:09" from (230, 215): the '1' lights its right bars only, the ':' its dots.
  EXPECT_EQ(PixelAt(image_, 238, 219), kRed);
  EXPECT_EQ(PixelAt(image_, 232, 216), kBlue);
  EXPECT_EQ(PixelAt(image_, 254, 221), kRed);
  EXPECT_EQ(PixelAt(image_, 254, 228), kRed);
  // The last '9' at x 300 has its bottom bar, the '0' before it no middle bar.
  EXPECT_EQ(PixelAt(image_, 303, 233), kRed);
  EXPECT_EQ(PixelAt(image_, 294, 225), kBlue);
}

TEST_F(TimestampDrawingTest, TransparentStampDrawsOnlyLitSegments) {
  Draw(320, 240, Stamp(DigitSize::kNormal, true));
  EXPECT_EQ(PixelAt(image_, 212, 191), kRed);
  EXPECT_EQ(PixelAt(image_, 211, 194), kGrey);
  EXPECT_EQ(PixelAt(image_, 210, 190), kGrey);
  EXPECT_EQ(PixelAt(image_, 233, 200), kRed);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const Colour c = PixelAt(image_, x, y);
      ASSERT_TRUE(c == kGrey || c == kRed) << x << "," << y;
    }
  }
}

TEST_F(TimestampDrawingTest, SmallDigitsUseTheirOwnCells) {
  Draw(320, 240, Stamp(DigitSize::kSmall, false));
  // '2' at x 210: top bar in row 1 from column 2; the colon of the time at x 246 in rows 5/6.
  EXPECT_EQ(PixelAt(image_, 212, 191), kRed);
  EXPECT_EQ(PixelAt(image_, 211, 193), kBlue);
  EXPECT_EQ(PixelAt(image_, 250, 223), kRed);
  EXPECT_EQ(PixelAt(image_, 250, 229), kRed);
  EXPECT_EQ(PixelAt(image_, 250, 226), kBlue);
}

TEST_F(TimestampDrawingTest, DateOrderReachesThePicture) {
  const StampTime march7{2024, 3, 7, 0, 0, 0};
  ImageSettings settings = Stamp(DigitSize::kNormal, false);
  // Second character at x 220: '7' (day first) has no middle bar, '3' (month first) has.
  Draw(320, 240, settings, march7);
  EXPECT_EQ(PixelAt(image_, 223, 200), kBlue);
  settings.dateOrder = DateOrder::kMonthDayYear;
  Draw(320, 240, settings, march7);
  EXPECT_EQ(PixelAt(image_, 223, 200), kRed);
}

// Every position is an offset from the lower right corner, so on a picture too small for the
// stamp the stamp must look exactly like the lower right part of the stamp on a large picture.
TEST_F(TimestampDrawingTest, SmallPicturesShowTheClippedCornerOfTheStamp) {
  for (DigitSize size : {DigitSize::kSmall, DigitSize::kNormal}) {
    const ImageSettings settings = Stamp(size, false);
    CFrameImage large;
    ASSERT_TRUE(large.Allocate(400, 300));
    test::Fill(large, kGrey);
    DrawTimestamp(large.View(), settings, kChristmas);
    for (const auto& [w, h] : std::initializer_list<std::pair<int, int>>{
             {1, 1}, {3, 2}, {20, 60}, {109, 49}, {110, 50}, {150, 10}, {5, 300}, {64, 33}}) {
      Draw(w, h, settings);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(PixelAt(image_, x, y), PixelAt(large, x + 400 - w, y + 300 - h))
              << w << "x" << h << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(TimestampDrawingTest, WritesNothingOutsideThePixelsItIsGiven) {
  // Rows of 4 pixels with no padding in one exact buffer: the sanitizer build catches any write
  // past it, the guard bytes any write before or between.
  std::vector<std::uint8_t> buffer(2 * 12 + 4 * 3 * 3, 0x5A);
  BgrView surface{buffer.data() + 12, 4, 3, 12};
  DrawTimestamp(surface, Stamp(DigitSize::kNormal, false), kChristmas);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(buffer[static_cast<std::size_t>(i)], 0x5A);
  for (std::size_t i = 12 + 36; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0x5A);
}

}  // namespace
}  // namespace korvan
