/*
 * Checks how CCameraFrame lays out a captured picture and how ConvertToBgr turns it into a
 * CFrameImage. Allocate takes a pixel format, size and row alignment and sets the plane offsets
 * and strides from them. A failed Allocate empties the frame, while repeating the same layout
 * keeps the storage and the sequence. The conversion tests fill every byte with seeded noise and
 * read each pixel's Y, U and V straight from the planes through SampleAt. ConvertToBgr must then
 * give exactly what YuvToBgr gives for those values under the frame's matrix.
 */
#include "image/camera_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "image/frame_image.h"
#include "image/yuv_to_bgr.h"

namespace korvan {
namespace {

// Planes sit back to back, each row padded up to the alignment, and the byte count ends at the
// last plane's last row. For I420 at alignment 4, Y rows of 5 bytes pad to 8, and 3 rows end at
// byte 24. U is 3 wide and 2 high with stride 4, so it spans bytes 24 to 32, and V spans 32 to 40.
TEST(CameraFrameTest, LaysOutEachFormatsPlanesWithAlignedRows) {
  struct Case {
    PixelFormat format;
    int alignment;
    int planes;
    FramePlane expected[3];
    std::size_t bytes;
  };
  // A 5 x 3 picture: odd both ways, so the half-size planes round up.
  const Case cases[] = {
      {PixelFormat::kBgr24, 4, 1, {{0, 16}}, 48},
      {PixelFormat::kBgr24, 1, 1, {{0, 15}}, 45},
      {PixelFormat::kI420, 4, 3, {{0, 8}, {24, 4}, {32, 4}}, 40},
      {PixelFormat::kI420, 1, 3, {{0, 5}, {15, 3}, {21, 3}}, 27},
      {PixelFormat::kNv12, 4, 2, {{0, 8}, {24, 8}}, 40},
      {PixelFormat::kI422, 4, 3, {{0, 8}, {24, 4}, {36, 4}}, 48},
      {PixelFormat::kYuyv, 16, 1, {{0, 16}}, 48},
  };
  for (const Case& c : cases) {
    CCameraFrame frame;
    ASSERT_TRUE(frame.Allocate(c.format, 5, 3, c.alignment));
    SCOPED_TRACE(static_cast<int>(c.format) * 100 + c.alignment);
    EXPECT_EQ(frame.Format(), c.format);
    EXPECT_EQ(frame.Width(), 5);
    EXPECT_EQ(frame.Height(), 3);
    ASSERT_EQ(frame.PlaneCount(), c.planes);
    for (int i = 0; i < c.planes; ++i) {
      EXPECT_EQ(frame.Plane(i).offset, c.expected[i].offset) << "plane " << i;
      EXPECT_EQ(frame.Plane(i).stride, c.expected[i].stride) << "plane " << i;
    }
    EXPECT_EQ(frame.ByteCount(), c.bytes);
  }
}

TEST(CameraFrameTest, RefusesUnusableSizesAndLeavesNothingBehind) {
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kI420, 64, 48));
  frame.SetSequence(9);
  // A refused size empties the frame and also resets its sequence to 0, unlike a successful
  // reallocation.
  EXPECT_FALSE(frame.Allocate(PixelFormat::kI420, 0, 48));
  EXPECT_TRUE(frame.Empty());
  EXPECT_EQ(frame.Sequence(), 0u);
  EXPECT_FALSE(frame.Allocate(PixelFormat::kBgr24, 20000, 10)) << "wider than any picture the station takes";
  EXPECT_FALSE(frame.Allocate(PixelFormat::kBgr24, 8, 8, 3)) << "an alignment that is no power of two";
  EXPECT_TRUE(frame.Empty());
  EXPECT_TRUE(frame.BgrPixels().Empty());
  CFrameImage bgr;
  EXPECT_FALSE(ConvertToBgr(frame, bgr)) << "an empty frame has nothing to convert";
}

TEST(CameraFrameTest, ReusesStorageAndKeepsTheSequence) {
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, 4, 2));
  frame.SetSequence(3);
  frame.Bytes()[0] = 77;
  const std::uint8_t* storage = frame.Bytes();
  // The same format, size and alignment again keeps the buffer address, its old bytes and the
  // sequence.
  ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, 4, 2));
  EXPECT_EQ(frame.Bytes(), storage);
  EXPECT_EQ(frame.Bytes()[0], 77) << "a device overwrites every pixel: reused storage is not cleared";
  EXPECT_EQ(frame.Sequence(), 3u);
}

TEST(CameraFrameTest, OnlyABgrFrameShowsBgrPixels) {
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, 5, 3));
  // Through as_const, BgrPixels returns a ConstBgrView. At the default alignment its stride must
  // equal PaddedBgrStride, so the frame's rows line up with a CFrameImage's.
  const ConstBgrView view = std::as_const(frame).BgrPixels();
  EXPECT_EQ(view.pixels, frame.Bytes());
  EXPECT_EQ(view.width, 5);
  EXPECT_EQ(view.height, 3);
  EXPECT_EQ(view.stride, PaddedBgrStride(5)) << "the rows of a CFrameImage";
  // Any YUV layout yields an empty BGR view, because its bytes are not BGR.
  ASSERT_TRUE(frame.Allocate(PixelFormat::kNv12, 5, 3));
  EXPECT_TRUE(frame.BgrPixels().Empty());
}

void FillWithNoise(CCameraFrame& frame, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(0, 255);
  // The seed makes every run see the same bytes, and padding bytes are filled along with pixels.
  for (std::size_t i = 0; i < frame.ByteCount(); ++i) frame.Bytes()[i] = static_cast<std::uint8_t>(value(random));
}

// The Y, U and V of a pixel read straight from the format's definition.
struct Yuv {
  int y, u, v;
};

// Reads samples from each format's definition rather than through the converter. I420 halves both
// coordinates in separate U and V planes, and I422 halves only x. NV12 keeps U at the even byte
// and V at the odd byte of one plane. YUYV packs two pixels into four bytes Y0 U Y1 V, so for x =
// 5 the row gives Y at byte 10, U at 9 and V at 11.
Yuv SampleAt(const CCameraFrame& frame, int x, int y) {
  const auto at = [&](int plane, int column, int row) {
    return int{frame.PlaneData(plane)[static_cast<std::size_t>(row) * static_cast<std::size_t>(frame.Plane(plane).stride) +
                                      static_cast<std::size_t>(column)]};
  };
  switch (frame.Format()) {
    case PixelFormat::kI420:
      return {at(0, x, y), at(1, x / 2, y / 2), at(2, x / 2, y / 2)};
    case PixelFormat::kI422:
      return {at(0, x, y), at(1, x / 2, y), at(2, x / 2, y)};
    case PixelFormat::kNv12:
      return {at(0, x, y), at(1, x / 2 * 2, y / 2), at(1, x / 2 * 2 + 1, y / 2)};
    case PixelFormat::kYuyv:
      return {at(0, x / 2 * 4 + (x % 2) * 2, y), at(0, x / 2 * 4 + 1, y), at(0, x / 2 * 4 + 3, y)};
    case PixelFormat::kBgr24:
      break;
  }
  return {};
}

TEST(CameraFrameTest, ConvertsEachYuvFormatByTheFramesFormula) {
  for (const PixelFormat format : {PixelFormat::kI420, PixelFormat::kI422, PixelFormat::kNv12, PixelFormat::kYuyv}) {
    for (const auto& [alignment, matrix] : {std::pair{1, YuvMatrix::kStation}, std::pair{16, YuvMatrix::kStation},
                                            std::pair{16, YuvMatrix::kBt709}}) {
      SCOPED_TRACE(static_cast<int>(format) * 100 + alignment + static_cast<int>(matrix) * 1000);
      CCameraFrame frame;
      // At 7 x 5, the last column and row use rounded-up chroma, and alignment 16 adds padding
      // between rows.
      ASSERT_TRUE(frame.Allocate(format, 7, 5, alignment));
      EXPECT_EQ(frame.Matrix(), YuvMatrix::kStation) << "a new layout starts with the station's formula";
      frame.SetMatrix(matrix);
      FillWithNoise(frame, 11);
      CFrameImage bgr;
      ASSERT_TRUE(ConvertToBgr(frame, bgr));
      ASSERT_EQ(bgr.Width(), 7);
      ASSERT_EQ(bgr.Height(), 5);
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
          const Yuv s = SampleAt(frame, x, y);
          const std::uint8_t* pixel = bgr.Row(y) + x * 3;
          ASSERT_EQ((BgrPixel{pixel[0], pixel[1], pixel[2]}), YuvToBgr(s.y, s.u, s.v, matrix)) << x << "," << y;
        }
      }
    }
  }
}

TEST(CameraFrameTest, ConvertingABgrFrameCopiesItsPixelsIntoAnImageOfAnySize) {
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, 7, 5, 1));
  FillWithNoise(frame, 5);
  CFrameImage bgr;
  ASSERT_TRUE(bgr.Allocate(3, 3));
  ASSERT_TRUE(ConvertToBgr(frame, bgr));
  ASSERT_EQ(bgr.Width(), 7);
  for (int y = 0; y < 5; ++y) {
    // Only the 21 pixel bytes of each row are compared, because the image and the frame may pad
    // their rows differently; the 3 x 3 target must also have been resized to 7 x 5.
    EXPECT_TRUE(std::equal(bgr.Row(y), bgr.Row(y) + 21, frame.BgrPixels().Row(y))) << "row " << y;
  }
}

}  // namespace
}  // namespace korvan
