// The detection picture made straight from each camera format, held to the definitions: a BGR
// frame gives the bytes of the BGR reduction, a YUV frame the luminance of the kept pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "detect/grey_reduction.h"
#include "image/camera_frame.h"
#include "image/grey_image.h"

namespace korvan {
namespace {

// Random bytes over the whole buffer, padding included, so reading the wrong byte almost always
// gives a different value than the expected luminance.
void FillWithNoise(CCameraFrame& frame, std::mt19937& random) {
  std::uniform_int_distribution<int> value(0, 255);
  for (std::size_t i = 0; i < frame.ByteCount(); ++i) frame.Bytes()[i] = static_cast<std::uint8_t>(value(random));
}

// The luminance of pixel (x, y) as the format defines where it lies.
int LumaAt(const CCameraFrame& frame, int x, int y) {
  // Luminance always lies in plane 0, and each row is found through that plane's stride, so any
  // row padding is stepped over. In YUYV every second byte is luminance; the planar and
  // semi-planar formats hold one luminance byte per pixel.
  const std::uint8_t* row = frame.PlaneData(0) + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.Plane(0).stride);
  return frame.Format() == PixelFormat::kYuyv ? row[x * 2] : row[x];
}

struct Size {
  int width;
  int height;
};
// Sizes include 1×1, odd widths and heights, and widths just past 64, 160 and 640, so partial rows
// and ragged edges are covered.
constexpr Size kSizes[] = {{1, 1}, {3, 5}, {17, 9}, {64, 8}, {161, 7}, {641, 9}};

TEST(GreyFromFrameTest, YuvFramesGiveTheLuminanceOfTheKeptPixels) {
  std::mt19937 random(3);
  for (const PixelFormat format : {PixelFormat::kI420, PixelFormat::kI422, PixelFormat::kNv12, PixelFormat::kYuyv}) {
    for (const Size size : kSizes) {
      CCameraFrame frame;
      ASSERT_TRUE(frame.Allocate(format, size.width, size.height, 16));
      FillWithNoise(frame, random);
      for (const int scale : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(format) << " " << size.width << "x"
                                        << size.height << " scale " << scale);
        CGreyImage grey;
        // When the reduced picture cannot be allocated, the test requires ReduceToGrey to refuse
        // as well rather than write anywhere.
        if (!grey.Allocate(ReducedSize(size.width, scale), ReducedSize(size.height, scale))) {
          EXPECT_FALSE(ReduceToGrey(frame, scale, grey)) << "no picture to reduce into";
          continue;
        }
        ASSERT_TRUE(ReduceToGrey(frame, scale, grey));
        for (int y = 0; y < grey.Height(); ++y) {
          for (int x = 0; x < grey.Width(); ++x) {
            // The kept pixel for output (x, y) is the source pixel at (x·scale, y·scale): every
            // scale-th pixel of every scale-th row, starting at the top-left.
            ASSERT_EQ(grey.Row(y)[x], LumaAt(frame, x * scale, y * scale)) << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(GreyFromFrameTest, BgrFramesGiveTheBytesOfTheBgrReduction) {
  std::mt19937 random(5);
  for (const Size size : kSizes) {
    // The alignments change the frame stride, so the reduction must use the real stride and never
    // assume tight rows.
    for (const int alignment : {1, 4, 64}) {
      CCameraFrame frame;
      ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, size.width, size.height, alignment));
      FillWithNoise(frame, random);
      for (const int scale : {1, 2, 4}) {
        CGreyImage grey;
        if (!grey.Allocate(ReducedSize(size.width, scale), ReducedSize(size.height, scale))) continue;
        ASSERT_TRUE(ReduceToGrey(frame, scale, grey));
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(grey.Width()) * static_cast<std::size_t>(grey.Height()));
        // The scalar reference gets the same frame bytes and stride and writes tight rows, one
        // byte for each grey pixel.
        ReduceToGreyScalar(frame.Bytes(), size.width, size.height, static_cast<std::size_t>(frame.Plane(0).stride),
                           scale, expected.data(), static_cast<std::size_t>(grey.Width()));
        const GreyView view = grey.View();
        // The grey picture's pixels are compared as a single run of Width × Height bytes against
        // the tight reference.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), view.pixels))
            << size.width << "x" << size.height << " alignment " << alignment << " scale " << scale;
      }
    }
  }
}

TEST(GreyFromFrameTest, AGreyPictureOfAnotherSizeIsLeftAlone) {
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kI420, 64, 48));
  CGreyImage grey;
  ASSERT_TRUE(grey.Allocate(16, 11));
  // A sentinel that must survive the refused reduction, which proves nothing was written.
  grey.Pixels()[0] = 99;
  EXPECT_FALSE(ReduceToGrey(frame, 4, grey));
  EXPECT_EQ(grey.Pixels()[0], 99);
  CCameraFrame empty;
  // A frame that was never allocated is refused as well.
  EXPECT_FALSE(ReduceToGrey(empty, 4, grey));
}

}  // namespace
}  // namespace korvan
