/*
 * Checks the YUV-to-BGR conversion one pixel at a time and then over whole pictures. Single pixels
 * are compared exactly against the default formula, and within 2 per channel against black, white
 * and red for each named matrix. The picture tests fill an odd-sized 3 x 3 source in I420 and in
 * YUYV layout with the same four colour blocks. They convert it into a destination with padded
 * rows, check every pixel and the untouched padding, and expect short or narrow inputs to be
 * refused without writing anything.
 */
#include "image/yuv_to_bgr.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

constexpr BgrPixel kGrey{128, 128, 128};
constexpr BgrPixel kGreen{0, 124, 0};        // Y = 0, U = 0, V = 0
constexpr BgrPixel kMagenta{255, 181, 255};  // Y = 255, U = 128, V = 255
// Marker that fills the destination before conversion, so any byte still equal to it afterwards
// was not written.
constexpr std::uint8_t kStale = 0xAB;

TEST(YuvToBgrTest, KeepsToTheFormulaAtItsCorners) {
  struct Case {
    int y, u, v;
    BgrPixel expected;
  };
  const Case cases[] = {
      {128, 128, 128, kGrey},
      {255, 128, 255, kMagenta},  // red limited to 255
      {0, 0, 0, kGreen},          // red and blue limited to 0
      {255, 255, 255, {255, 131, 255}},
      {16, 128, 128, {16, 16, 16}},
      {100, 90, 200, {23, 74, 181}},  // green: -7012 / 128 is -54, not -55
  };
  for (const Case& c : cases) {
    EXPECT_EQ(YuvToBgr(c.y, c.u, c.v), c.expected) << c.y << " " << c.u << " " << c.v;
  }
}

TEST(YuvToBgrTest, DecodersMatricesGiveTheirColours) {
  struct Case {
    YuvMatrix matrix;
    int y, u, v;
    BgrPixel expected;
  };
  // Black, white and pure red as each standard codes them.
  const Case cases[] = {
      {YuvMatrix::kBt601, 16, 128, 128, {0, 0, 0}},      {YuvMatrix::kBt601, 235, 128, 128, {255, 255, 255}},
      {YuvMatrix::kBt601, 81, 90, 240, {0, 0, 255}},     {YuvMatrix::kBt709, 16, 128, 128, {0, 0, 0}},
      {YuvMatrix::kBt709, 235, 128, 128, {255, 255, 255}}, {YuvMatrix::kBt709, 63, 102, 240, {0, 0, 255}},
      {YuvMatrix::kBt601Full, 0, 128, 128, {0, 0, 0}},   {YuvMatrix::kBt601Full, 255, 128, 128, {255, 255, 255}},
      {YuvMatrix::kBt601Full, 76, 85, 255, {0, 0, 254}},
  };
  for (const Case& c : cases) {
    const BgrPixel got = YuvToBgr(c.y, c.u, c.v, c.matrix);
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.matrix) << ": " << c.y << " " << c.u << " " << c.v);
    // Each channel may be up to 2 away from the expected colour, so rounding in a matrix's
    // coefficients does not fail the case.
    EXPECT_NEAR(got.b, c.expected.b, 2);
    EXPECT_NEAR(got.g, c.expected.g, 2);
    EXPECT_NEAR(got.r, c.expected.r, 2);
  }
  EXPECT_EQ(YuvToBgr(100, 90, 200, YuvMatrix::kStation), YuvToBgr(100, 90, 200));
}

// A 3 x 3 picture (odd both ways) of four 2 x 2 blocks, cut by the picture's edge:
//   grey  grey  green
//   grey  grey  green
//   pink  pink  grey
struct BlockColour {
  std::uint8_t y, u, v;
};
// Indexed [block row][block column]; pixel (x, y) takes block [y / 2][x / 2], so the third row and
// column see only part of the lower and right blocks.
constexpr BlockColour kBlocks[2][2] = {{{128, 128, 128}, {0, 0, 0}}, {{255, 128, 255}, {128, 128, 128}}};
constexpr BgrPixel kExpected[3][3] = {
    {kGrey, kGrey, kGreen}, {kGrey, kGrey, kGreen}, {kMagenta, kMagenta, kGrey}};

// A destination of 3 x 3 pixels whose rows are 16 bytes apart, filled with stale bytes.
struct Destination {
  // Each row has 16 bytes but only 9 bytes of pixels (3 pixels of 3 bytes), which leaves 7 bytes
  // of padding per row.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(16 * 3, kStale);
  BgrView View() { return {bytes.data(), 3, 3, 16}; }
};

void ExpectPicture(Destination& destination) {
  for (int y = 0; y < 3; ++y) {
    const std::uint8_t* row = destination.bytes.data() + y * 16;
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ((BgrPixel{row[x * 3], row[x * 3 + 1], row[x * 3 + 2]}), kExpected[y][x]) << x << "," << y;
    }
    for (int i = 9; i < 16; ++i) EXPECT_EQ(row[i], kStale) << "the row's padding is not written";
  }
}

TEST(YuvToBgrTest, I420OfOddSizeAndPaddedRowsFillsEveryPixel) {
  constexpr int kLumaStride = 5;    // 3 pixels and 2 bytes of padding
  constexpr int kChromaStride = 3;  // (5 + 1) / 2
  std::vector<std::uint8_t> source(I420Bytes(3, 3, kLumaStride), 0x55);
  // The luma plane is 5 x 3 = 15 bytes, then U and V planes of 3 bytes by 2 rows each, 12 bytes,
  // 27 in all; the odd height rounds the chroma rows up from 1.5 to 2.
  ASSERT_EQ(source.size(), std::size_t{5 * 3 + 2 * 3 * 2});
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) source[static_cast<std::size_t>(y * kLumaStride + x)] = kBlocks[y / 2][x / 2].y;
  }
  for (int by = 0; by < 2; ++by) {
    for (int bx = 0; bx < 2; ++bx) {
      // U starts right after luma at 15 and V after U at 15 + 6 = 21, with one chroma sample per 2
      // x 2 block.
      source[static_cast<std::size_t>(15 + by * kChromaStride + bx)] = kBlocks[by][bx].u;
      source[static_cast<std::size_t>(21 + by * kChromaStride + bx)] = kBlocks[by][bx].v;
    }
  }
  Destination destination;
  ASSERT_TRUE(I420ToBgr(source, 3, 3, kLumaStride, destination.View()));
  ExpectPicture(destination);

  Destination untouched;
  // One byte short of the 27 the picture needs; the next check proves that the refused call left
  // every destination byte stale.
  EXPECT_FALSE(I420ToBgr(std::span(source).first(source.size() - 1), 3, 3, kLumaStride, untouched.View()))
      << "a short picture is no picture";
  EXPECT_EQ(untouched.bytes, std::vector<std::uint8_t>(16 * 3, kStale));
  EXPECT_FALSE(I420ToBgr(source, 3, 3, 2, untouched.View())) << "rows shorter than the picture";
  EXPECT_FALSE(I420ToBgr(source, 3, 3, kLumaStride, BgrView{untouched.bytes.data(), 2, 3, 16}))
      << "a frame too small for the picture";
}

TEST(YuvToBgrTest, YuyvOfOddWidthAndPaddedRowsFillsEveryPixel) {
  constexpr int kStride = 10;  // two pairs of pixels and 2 bytes of padding
  std::vector<std::uint8_t> source(YuyvBytes(3, 3, kStride), 0x55);
  // Full rows take 10 bytes, but the last row needs only its 8 bytes of pixel pairs, so the size
  // is 10 * 2 + 8 = 28.
  ASSERT_EQ(source.size(), std::size_t{10 * 2 + 8});
  for (int y = 0; y < 3; ++y) {
    for (int pair = 0; pair < 2; ++pair) {
      const BlockColour& c = kBlocks[y / 2][pair];
      // Each 4-byte group Y, U, Y, V covers two pixels that share one U and V; with a width of 3,
      // the second group's second Y lies past the picture.
      std::uint8_t* p = source.data() + y * kStride + pair * 4;
      p[0] = c.y;
      p[1] = c.u;
      p[2] = c.y;
      p[3] = c.v;
    }
  }
  Destination destination;
  ASSERT_TRUE(YuyvToBgr(source, 3, 3, kStride, destination.View()));
  ExpectPicture(destination);

  Destination untouched;
  EXPECT_FALSE(YuyvToBgr(std::span(source).first(source.size() - 1), 3, 3, kStride, untouched.View()));
  EXPECT_EQ(untouched.bytes, std::vector<std::uint8_t>(16 * 3, kStale));
  // A stride of 6 cannot hold the 8 bytes of two pairs.
  EXPECT_FALSE(YuyvToBgr(source, 3, 3, 6, untouched.View())) << "rows shorter than two pairs";
}

}  // namespace
}  // namespace korvan
