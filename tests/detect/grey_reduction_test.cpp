#include "detect/grey_reduction.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

TEST(GreyReductionTest, ScaleFollowsTheFrameWidth) {
  struct Case {
    int width;
    bool smallImage;
    int scale;
  };
  const Case cases[] = {{319, true, 1},  {320, true, 2},   {639, true, 2}, {640, true, 4},
                        {1920, true, 4}, {1920, false, 1}, {160, false, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(DetectionScale(c.width, c.smallImage), c.scale) << c.width << " " << c.smallImage;
  }
}

// A 24-bit frame with rows padded to a multiple of 4 bytes, each pixel's channels derived from
// its position.
struct PaddedFrame {
  int width;
  int height;
  std::size_t stride;
  std::vector<std::uint8_t> bytes;

  PaddedFrame(int w, int h) : width(w), height(h), stride((static_cast<std::size_t>(w) * 3 + 3) / 4 * 4) {
    bytes.assign(stride * static_cast<std::size_t>(h), 0xEE);  // padding that must never be read as a pixel
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
        p[0] = static_cast<std::uint8_t>(x * 10);
        p[1] = static_cast<std::uint8_t>(y * 20);
        p[2] = static_cast<std::uint8_t>(x + y == 3 ? 255 : 1);
      }
    }
  }

  int Grey(int x, int y) const { return (x * 10 % 256 + y * 20 % 256 + (x + y == 3 ? 255 : 1)) / 3; }
};

TEST(GreyReductionTest, KeepsEveryNthPixelOfEveryNthRowUsingTheRealStride) {
  for (int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    const PaddedFrame frame(9, 7);  // 27 bytes a row, padded to 28
    const int w = ReducedSize(9, scale);
    const int h = ReducedSize(7, scale);
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(w * h), 0);
    ReduceToGrey(frame.bytes.data(), 9, 7, frame.stride, scale, grey.data(), static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(grey[static_cast<std::size_t>(y * w + x)], frame.Grey(x * scale, y * scale)) << x << "," << y;
      }
    }
  }
}

TEST(GreyReductionTest, GreyIsTheTruncatedMeanOfTheChannels) {
  const std::uint8_t pixels[] = {255, 255, 255, 1, 1, 0, 0, 0, 2, 100, 50, 0};
  std::uint8_t grey[4] = {};
  ReduceToGrey(pixels, 4, 1, sizeof pixels, 1, grey, 4);
  EXPECT_EQ(grey[0], 255);
  EXPECT_EQ(grey[1], 0);
  EXPECT_EQ(grey[2], 0);
  EXPECT_EQ(grey[3], 50);
}

}  // namespace
}  // namespace korvan
