#include "image/frame_image.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(FrameImage, AllocatesPaddedRowsHeaderAndGreyPlane) {
  CFrameImage image;
  ASSERT_TRUE(image.Allocate(101, 3));
  EXPECT_EQ(image.Stride(), 304);  // 303 bytes padded to a multiple of 4
  EXPECT_EQ(image.PixelBytes(), 304u * 3);
  EXPECT_EQ(image.Row(2) - image.Row(0), 608);
  EXPECT_EQ(image.Header().width, 101);
  EXPECT_EQ(image.Header().height, -3);
  const auto bytes = image.Header().Bytes();
  EXPECT_EQ(bytes[0], 40);
  EXPECT_EQ(bytes[8], 0xFD);  // -3, little-endian
  EXPECT_EQ(bytes[14], 24);

  image.Row(1)[300] = 10;  // blue, green, red of the last pixel of row 1
  image.Row(1)[301] = 200;
  image.Row(1)[302] = 255;
  image.ToGrey();
  EXPECT_EQ(image.GreyRows()[1][100], (10 + 200 + 255) / 3);
  EXPECT_EQ(image.GreyRows()[1][99], 0);
}

TEST(FrameImage, RefusesUnusableSizesAndStaysEmpty) {
  CFrameImage image;
  ASSERT_TRUE(image.Allocate(8, 8));
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {20000, 10}, {16384, 16384}}) {
    EXPECT_FALSE(image.Allocate(w, h)) << w << "x" << h;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
  }
  image.ToGrey();  // harmless on an empty image
}

TEST(FrameImage, CopiesRowByRowBetweenImagesOfOneSize) {
  CFrameImage a;
  CFrameImage b;
  ASSERT_TRUE(a.Allocate(5, 2));
  ASSERT_TRUE(b.Allocate(5, 2));
  a.Row(1)[14] = 77;
  ASSERT_TRUE(b.CopyPixelsFrom(a));
  EXPECT_EQ(b.Row(1)[14], 77);
  CFrameImage other;
  ASSERT_TRUE(other.Allocate(6, 2));
  EXPECT_FALSE(other.CopyPixelsFrom(a));
}

}  // namespace
}  // namespace korvan
