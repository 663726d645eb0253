/*
 * Pins down the grey reduction for 24-bit BGR frames. DetectionScale picks how far to shrink from
 * the width and the small-image flag. ReduceToGrey keeps one pixel per scale×scale cell and writes
 * the truncated mean of its three channels, using the caller's row strides. Two fixed frames check
 * the definition directly. Random frames and an exhaustive set of channel sums then require the
 * fast ReduceToGrey to match ReduceToGreyScalar byte for byte, padding included.
 */
#include "detect/grey_reduction.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace korvan {
namespace {

TEST(GreyReductionTest, ScaleFollowsTheFrameWidth) {
  struct Case {
    int width;
    bool smallImage;
    int scale;
  };
  // With smallImage set, widths below 320 keep scale 1, 320 to 639 use 2 and 640 or more use 4.
  // Without the flag the scale is always 1, whatever the width.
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

  // Rounds 3·w bytes up to a multiple of 4; for w = 9 that is (27 + 3) / 4 · 4 = 28.
  PaddedFrame(int w, int h) : width(w), height(h), stride((static_cast<std::size_t>(w) * 3 + 3) / 4 * 4) {
    bytes.assign(stride * static_cast<std::size_t>(h), 0xEE);  // padding that must never be read as a pixel
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 3;
        p[0] = static_cast<std::uint8_t>(x * 10);
        p[1] = static_cast<std::uint8_t>(y * 20);
        // The third channel is 255 only on the line x + y = 3, so some sums exceed 255 and the
        // mean cannot be taken from one channel.
        p[2] = static_cast<std::uint8_t>(x + y == 3 ? 255 : 1);
      }
    }
  }

  // Repeats the byte wrap of the fill with % 256, then truncates the mean; for (1, 2): (10 + 40 +
  // 255) / 3 = 101.
  int Grey(int x, int y) const { return (x * 10 % 256 + y * 20 % 256 + (x + y == 3 ? 255 : 1)) / 3; }
};

TEST(GreyReductionTest, KeepsEveryNthPixelOfEveryNthRowUsingTheRealStride) {
  for (int scale : {1, 2, 4}) {
    SCOPED_TRACE(scale);
    const PaddedFrame frame(9, 7);  // 27 bytes a row, padded to 28
    const int w = ReducedSize(9, scale);
    const int h = ReducedSize(7, scale);
    // Zero-filled, so an output pixel that is never written fails the comparison unless its
    // expected grey happens to be 0.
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
  // Four pixels on one row: sums 765, 2, 2 and 150 give 255, 0, 0 and 50, so the mean is
  // truncated, never rounded.
  const std::uint8_t pixels[] = {255, 255, 255, 1, 1, 0, 0, 0, 2, 100, 50, 0};
  std::uint8_t grey[4] = {};
  // The stride is the whole 12-byte buffer, because there is only one row.
  ReduceToGrey(pixels, 4, 1, sizeof pixels, 1, grey, 4);
  EXPECT_EQ(grey[0], 255);
  EXPECT_EQ(grey[1], 0);
  EXPECT_EQ(grey[2], 0);
  EXPECT_EQ(grey[3], 50);
}

// Both paths on one frame: the grey images must agree byte for byte. The frame buffer ends exactly
// at the last pixel so that a read past it shows under the address sanitiser.
void ExpectPathsAgree(const std::vector<std::uint8_t>& frame, int width, int height, std::size_t stride, int scale) {
  const int w = ReducedSize(width, scale);
  const int h = ReducedSize(height, scale);
  // Both buffers start filled with 0x5A, so a write into the five padding bytes of any row makes
  // them differ.
  const std::size_t greyStride = static_cast<std::size_t>(w) + 5;  // padded, so a row overrun shows
  std::vector<std::uint8_t> expected(greyStride * static_cast<std::size_t>(h), 0x5A);
  std::vector<std::uint8_t> actual(expected);
  ReduceToGreyScalar(frame.data(), width, height, stride, scale, expected.data(), greyStride);
  ReduceToGrey(frame.data(), width, height, stride, scale, actual.data(), greyStride);
  ASSERT_EQ(actual, expected) << width << "x" << height << " stride " << stride << " scale " << scale;
}

std::vector<std::uint8_t> RandomFrame(std::mt19937& random, int width, int height, std::size_t stride) {
  std::uniform_int_distribution<int> byte(0, 255);
  // The last row has no padding: stride·(h−1) + 3·w bytes, so the buffer ends at the last pixel's
  // final byte.
  std::vector<std::uint8_t> frame(stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 3);
  for (auto& b : frame) b = static_cast<std::uint8_t>(byte(random));
  return frame;
}

TEST(GreyReductionTest, VectorPathMatchesScalarOnRandomFramesOfManySizes) {
  std::mt19937 random(7);
  struct Size {
    int width;
    int height;
  };
  std::vector<Size> sizes = {{1, 1}, {2, 3}, {5, 5}, {17, 4}, {63, 9}, {64, 8}, {65, 7}, {127, 5}, {161, 6},
                             {319, 5}, {320, 4}, {641, 9}, {1923, 5}};
  // Every width from 1 to 67, with heights from 4 to 8, so every remainder left over by a vector
  // loop appears.
  for (int w = 1; w <= 67; ++w) sizes.push_back({w, 4 + w % 5});
  for (const Size& size : sizes) {
    const std::size_t tight = static_cast<std::size_t>(size.width) * 3;
    // Tight rows, rows padded to 4 bytes, and rows with 61 extra bytes, which makes the stride odd
    // whenever the width is even.
    for (const std::size_t stride : {tight, (tight + 3) / 4 * 4, tight + 61}) {
      const auto frame = RandomFrame(random, size.width, size.height, stride);
      for (int scale : {1, 2, 4}) ExpectPathsAgree(frame, size.width, size.height, stride, scale);
    }
  }
}

TEST(GreyReductionTest, VectorPathDividesEveryChannelSumExactly) {
  // One pixel for each sum 0 .. 765, then the same pixels with the channels swapped round.
  const int width = 766 * 3;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * 3);
  for (int i = 0; i < width; ++i) {
    const int sum = i % 766;
    // Splits the sum into three channels of at most 255 each. Sum 600 gives 255, 255, 90; sum 7
    // gives 3, 4, 0.
    const int a = sum > 510 ? 255 : sum / 2;
    const int b = sum - a > 255 ? 255 : sum - a;
    const int channels[3] = {a, b, sum - a - b};
    for (int c = 0; c < 3; ++c) {
      // The rotation (c + i/766) % 3 puts each channel value in a different byte position for each
      // repeat of the sum.
      frame[static_cast<std::size_t>(i) * 3 + static_cast<std::size_t>(c)] =
          static_cast<std::uint8_t>(channels[(c + i / 766) % 3]);
    }
  }
  // One row, so the stride equals the whole buffer.
  for (int scale : {1, 2, 4}) ExpectPathsAgree(frame, width, 1, frame.size(), scale);
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width));
  ReduceToGrey(frame.data(), width, 1, frame.size(), 1, grey.data(), grey.size());
  // At scale 1 every pixel is kept, so pixel i must hold its sum i % 766 divided by 3 and
  // truncated.
  for (int i = 0; i < width; ++i) ASSERT_EQ(grey[static_cast<std::size_t>(i)], i % 766 / 3) << i;
}

}  // namespace
}  // namespace korvan
