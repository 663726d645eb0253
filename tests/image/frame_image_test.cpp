/*
 * Checks a 24-bit-per-pixel image buffer. Rows are padded to a multiple of four bytes, and a
 * 40-byte header gives a negative height for top-down rows. A view shares the same rows. Storage
 * is reused on a same-size allocation, and pixels are copied or swapped only between images of one
 * size. A refused allocation must leave the image empty.
 */
#include "image/frame_image.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(FrameImage, AllocatesPaddedRowsAndHeader) {
  CFrameImage image;
  ASSERT_TRUE(image.Allocate(101, 3));
  EXPECT_EQ(image.Stride(), 304);  // 303 bytes padded to a multiple of 4
  EXPECT_EQ(image.PixelBytes(), 304u * 3);
  // Rows 0 and 2 are two strides apart: 2 × 304 = 608.
  EXPECT_EQ(image.Row(2) - image.Row(0), 608);
  EXPECT_EQ(image.Header().width, 101);
  EXPECT_EQ(image.Header().height, -3);
  const auto bytes = image.Header().Bytes();
  // Byte 0 holds the header size (40), byte 8 starts the height field, and byte 14 holds the bit
  // count (24).
  EXPECT_EQ(bytes[0], 40);
  EXPECT_EQ(bytes[8], 0xFD);  // -3, little-endian
  EXPECT_EQ(bytes[14], 24);

  const ConstBgrView view = image.View();
  EXPECT_EQ(view.Row(2), image.Row(2));
  EXPECT_EQ(view.width, 101);
  EXPECT_EQ(view.stride, 304);

  // Another size starts from black again; the same size reuses the storage, zeroed.
  image.Row(1)[300] = 10;
  const std::uint8_t* storage = image.Pixels();
  ASSERT_TRUE(image.Allocate(101, 3));
  EXPECT_EQ(image.Pixels(), storage);
  EXPECT_EQ(image.Row(1)[300], 0);
}

TEST(FrameImage, RefusesUnusableSizesAndStaysEmpty) {
  CFrameImage image;
  ASSERT_TRUE(image.Allocate(8, 8));
  // A good 8 x 8 allocation comes first, so each refused size must also drop the earlier pixels
  // rather than keep them.
  for (auto [w, h] : {std::pair{0, 5}, {5, -1}, {20000, 10}, {16384, 16384}}) {
    EXPECT_FALSE(image.Allocate(w, h)) << w << "x" << h;
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
  }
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
  // A width of 6 against 5 gives a different size, so the copy is refused.
  EXPECT_FALSE(other.CopyPixelsFrom(a));
}

TEST(FrameImage, SwapsPixelsOnlyWithAnImageOfItsSize) {
  CFrameImage a;
  CFrameImage b;
  ASSERT_TRUE(a.Allocate(5, 2));
  ASSERT_TRUE(b.Allocate(5, 2));
  a.Row(1)[14] = 77;
  b.Row(1)[14] = 33;
  const std::uint8_t* aStorage = a.Pixels();
  ASSERT_TRUE(a.SwapPixels(b));
  EXPECT_EQ(a.Row(1)[14], 33);
  EXPECT_EQ(b.Row(1)[14], 77);
  EXPECT_EQ(b.Pixels(), aStorage) << "exchanged, not copied";

  CFrameImage other;
  ASSERT_TRUE(other.Allocate(5, 3));
  EXPECT_FALSE(other.SwapPixels(a));
  EXPECT_EQ(a.Row(1)[14], 33);
  // The refused swap left other as allocated: 3 rows of 16 bytes, because 5 × 3 = 15 is padded to
  // 16.
  EXPECT_EQ(other.PixelBytes(), 3u * 16);
}

}  // namespace
}  // namespace korvan
