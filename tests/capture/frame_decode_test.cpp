#include "capture/frame_decode.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture/capture_test_env.h"

namespace korvan {
namespace {

using test::Bgr;
using test::EncodeTestPicture;
using test::Near;

constexpr Bgr kBlue{200, 40, 30};
constexpr Bgr kRed{30, 40, 200};
constexpr Bgr kGreen{40, 190, 40};
constexpr Bgr kWhite{235, 235, 235};
constexpr std::uint8_t kOldFrame = 0x55;

// Quadrants of distinct colours, split at the middle of the picture.
test::PixelColour Quadrants(int width, int height) {
  return [width, height](int x, int y) {
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    return bottom ? (right ? kWhite : kGreen) : (right ? kRed : kBlue);
  };
}

// Vertical stripes 16 pixels wide, blue and red in turn: a row laid out with the wrong stride
// shows up as stripes that drift from row to row.
Bgr Stripe(int x) { return (x / 16) % 2 == 0 ? kBlue : kRed; }

// The pipeline's frame: rows padded to a multiple of 4 bytes, filled with an old picture.
struct Frame {
  Frame(int w, int h)
      : width(w), height(h), stride(PaddedBgrStride(w)),
        pixels(static_cast<std::size_t>(stride) * h, kOldFrame) {}
  BgrView Buffer() { return {pixels.data(), width, height, stride}; }
  const std::uint8_t* At(int x, int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * stride + x * 3;
  }
  int width;
  int height;
  int stride;
  std::vector<std::uint8_t> pixels;
};

void ExpectStripes(const Frame& frame) {
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 8; x < frame.width - 4; x += 16) {
      ASSERT_TRUE(Near(frame.At(x, y), Stripe(x))) << "pixel " << x << "," << y;
    }
  }
}

TEST(DecodePictureIntoFrame, PictureOfTheFrameSizeFillsIt) {
  Frame frame(320, 240);
  CFrameImage scratch;
  ASSERT_TRUE(DecodePictureIntoFrame(EncodeTestPicture(320, 240, Quadrants(320, 240)),
                                     frame.Buffer(), scratch));
  EXPECT_TRUE(Near(frame.At(5, 5), kBlue));
  EXPECT_TRUE(Near(frame.At(315, 5), kRed));
  EXPECT_TRUE(Near(frame.At(5, 235), kGreen));
  EXPECT_TRUE(Near(frame.At(315, 235), kWhite));
}

TEST(DecodePictureIntoFrame, LargerPictureShowsItsTopLeftPart) {
  Frame frame(320, 240);
  CFrameImage scratch;
  ASSERT_TRUE(DecodePictureIntoFrame(EncodeTestPicture(640, 480, Quadrants(640, 480)),
                                     frame.Buffer(), scratch));
  const std::pair<int, int> points[] = {{2, 2}, {317, 2}, {2, 237}, {317, 237}, {160, 120}};
  for (const auto& [x, y] : points) {
    EXPECT_TRUE(Near(frame.At(x, y), kBlue)) << "pixel " << x << "," << y;
  }
}

TEST(DecodePictureIntoFrame, SmallerPictureReplacesOnlyTheTopLeftPart) {
  Frame frame(320, 240);
  CFrameImage scratch;
  ASSERT_TRUE(DecodePictureIntoFrame(EncodeTestPicture(160, 120, test::Solid(kGreen)),
                                     frame.Buffer(), scratch));
  EXPECT_TRUE(Near(frame.At(0, 0), kGreen));
  EXPECT_TRUE(Near(frame.At(159, 119), kGreen));
  const std::pair<int, int> untouched[] = {{160, 0}, {0, 120}, {319, 239}, {200, 60}};
  for (const auto& [x, y] : untouched) {
    const std::uint8_t* p = frame.At(x, y);
    EXPECT_TRUE(p[0] == kOldFrame && p[1] == kOldFrame && p[2] == kOldFrame)
        << "pixel " << x << "," << y << " must keep the old frame";
  }
}

TEST(DecodePictureIntoFrame, OddWidthRowsKeepTheirStride) {
  struct Case {
    const char* name;
    int pictureWidth;
    int pictureHeight;
  };
  // A 101-pixel row is 303 bytes, stored 304 apart; both the direct and the cropping decode.
  for (const Case& c : {Case{"same size", 101, 100}, Case{"cropped", 150, 130}}) {
    SCOPED_TRACE(c.name);
    Frame frame(101, 100);
    ASSERT_EQ(frame.stride, 304);
    CFrameImage scratch;
    const auto jpeg = EncodeTestPicture(c.pictureWidth, c.pictureHeight,
                                        [](int x, int) { return Stripe(x); });
    ASSERT_TRUE(DecodePictureIntoFrame(jpeg, frame.Buffer(), scratch));
    ExpectStripes(frame);
    // The padding byte after every row is the pipeline's, never a pixel.
    for (int y = 0; y < frame.height; ++y) {
      ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y) * frame.stride + 303], kOldFrame);
    }
  }
}

TEST(DecodePictureIntoFrame, DamagedPicturesAreNoFrame) {
  const auto whole = EncodeTestPicture(160, 120, test::Solid(kRed));
  const std::vector<std::uint8_t> truncated(whole.begin(), whole.begin() + whole.size() / 2);
  const std::vector<std::uint8_t> garbage(4000, 0x5A);
  for (const auto* bytes : {&truncated, &garbage}) {
    Frame frame(320, 240);
    const std::vector<std::uint8_t> before = frame.pixels;
    CFrameImage scratch;
    std::string error;
    EXPECT_FALSE(DecodePictureIntoFrame(*bytes, frame.Buffer(), scratch, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(frame.pixels, before) << "a picture of another size must not touch the frame";
  }
}

TEST(DecodePictureIntoFrame, RefusesABufferTooSmallForTheFrame) {
  Frame frame(320, 240);
  CFrameImage scratch;
  const auto jpeg = EncodeTestPicture(320, 240, test::Solid(kRed));
  const BgrView shortRows{frame.pixels.data(), 320, 240, 320 * 3 - 1};
  EXPECT_FALSE(DecodePictureIntoFrame(jpeg, shortRows, scratch));
  EXPECT_FALSE(DecodePictureIntoFrame(jpeg, BgrView{}, scratch));
  EXPECT_TRUE(DecodePictureIntoFrame(jpeg, frame.Buffer(), scratch));
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// Storage of an ordinary picture is kept for the next one; that of an unusually large one is
// given back, so one large file does not hold its memory for the rest of the run.
TEST(ReleaseLargePictureBuffers, KeepsOrdinaryStorageAndFreesLargeStorage) {
  std::vector<std::uint8_t> bytes;
  CFrameImage scratch;
  bytes.reserve(kKeptPictureBytes);
  ASSERT_TRUE(scratch.Allocate(640, 480));
  ReleaseLargePictureBuffers(bytes, scratch);
  EXPECT_EQ(bytes.capacity(), kKeptPictureBytes);
  EXPECT_EQ(scratch.Width(), 640);

  bytes.reserve(kKeptPictureBytes + 1);
  ASSERT_TRUE(scratch.Allocate(4096, 4096));  // 48 MiB of pixels
  ReleaseLargePictureBuffers(bytes, scratch);
  EXPECT_EQ(bytes.capacity(), 0u);
  EXPECT_TRUE(scratch.Empty());
}

}  // namespace
}  // namespace korvan
