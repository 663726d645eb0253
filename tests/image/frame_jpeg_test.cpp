/*
 * Checks JPEG encoding of a frame image to a file or to memory, and decoding a file back. The file
 * must be baseline with 4:2:0 chroma, and the quality argument must reach the encoder. A memory
 * buffer that is too small must fail and report size zero. Failures must leave no new file, an
 * older file untouched and a decode target empty. The fixture paints a 101 x 37 frame red above
 * row 20 and blue from row 20 down, with padded rows so that stride handling is exercised.
 */
#include "image/frame_jpeg.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"

namespace korvan {
namespace {

constexpr test::Colour kRed{30, 40, 220};
constexpr test::Colour kBlue{200, 60, 20};

// 101 pixels wide so that each row carries a byte of padding; red above, blue below.
class FrameJpegTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.Allocate(101, 37));
    // 101 × 3 = 303 bytes of pixels against a larger stride, so each row really carries a padding
    // byte.
    ASSERT_NE(frame_.Stride(), frame_.Width() * 3);
    test::Paint(frame_, kRed);
    for (int y = 20; y < frame_.Height(); ++y) {
      for (int x = 0; x < frame_.Width(); ++x) {
        std::uint8_t* px = frame_.Row(y) + x * 3;
        // Pixels are stored blue, green, red.
        px[0] = kBlue.b;
        px[1] = kBlue.g;
        px[2] = kBlue.r;
      }
    }
  }

  test::CTempDir temp_;
  CFrameImage frame_;
};

TEST_F(FrameJpegTest, FileIsBaselineWithSubsampledChromaAndDecodesBack) {
  const std::string path = temp_.File("picture.jpg");
  ASSERT_TRUE(EncodeToFile(frame_, path, 90));
  const test::JpegFacts facts = test::InspectJpegFile(path);
  EXPECT_TRUE(facts.readable);
  EXPECT_EQ(facts.width, 101);
  EXPECT_EQ(facts.height, 37);
  EXPECT_EQ(facts.subsampling, TJSAMP_420);
  EXPECT_TRUE(facts.baseline);

  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpegFile(path, decoded));
  EXPECT_EQ(decoded.Width(), 101);
  EXPECT_EQ(decoded.Height(), 37);
  EXPECT_EQ(decoded.Header().height, -37) << "rows top-down";
  // Near compares with a tolerance because JPEG is lossy; row 2 lies in the red band and row 34 in
  // the blue one.
  EXPECT_TRUE(test::Near(decoded.Row(2) + 50 * 3, kRed));
  EXPECT_TRUE(test::Near(decoded.Row(34) + 100 * 3, kBlue));
  // Byte 303 is the first byte past the 101 × 3 pixel bytes of the last row.
  EXPECT_EQ(decoded.Row(36)[303], 0) << "row padding stays zero";
}

TEST_F(FrameJpegTest, QualityReachesTheEncoder) {
  // Noise makes the size depend strongly on the quality.
  for (int y = 0; y < frame_.Height(); ++y) {
    for (int x = 0; x < frame_.Width() * 3; ++x) {
      // Values stay below 251 and change with both x and y; only the 303 pixel bytes of a row are
      // written, so the padding is left alone.
      frame_.Row(y)[x] = static_cast<std::uint8_t>((x * 7919 + y * 104729) % 251);
    }
  }
  std::vector<std::uint8_t> low;
  std::vector<std::uint8_t> high;
  ASSERT_TRUE(EncodeToMemory(frame_, low, 10));
  ASSERT_TRUE(EncodeToMemory(frame_, high, 100));
  // Quality 100 must produce more than twice the bytes of quality 10, or the quality argument was
  // not used.
  EXPECT_LT(low.size() * 2, high.size());
  EXPECT_TRUE(test::InspectJpeg(low).baseline);
}

TEST_F(FrameJpegTest, MemoryEncodingReportsTheSizeOrFailsWhenTooSmall) {
  std::vector<std::uint8_t> whole;
  ASSERT_TRUE(EncodeToMemory(frame_, whole, 30));

  // The buffer is 100 bytes larger and filled with 0xEE, so a write past the reported size would
  // show; size starts at a wrong value to prove it is set.
  std::vector<std::uint8_t> memory(whole.size() + 100, 0xEE);
  std::size_t size = 12345;
  ASSERT_TRUE(EncodeToMemory(frame_, memory, size, 30));
  ASSERT_EQ(size, whole.size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), memory.begin()));
  EXPECT_EQ(memory[size], 0xEE);

  // One byte short of the needed size must fail, and size is expected to drop to zero.
  std::vector<std::uint8_t> tooSmall(whole.size() - 1);
  std::string error;
  EXPECT_FALSE(EncodeToMemory(frame_, tooSmall, size, 30, &error));
  EXPECT_EQ(size, 0u);
  EXPECT_FALSE(error.empty());
}

TEST_F(FrameJpegTest, FailuresLeaveNoFileAndAnOlderFileIntact) {
  std::string error;
  EXPECT_FALSE(EncodeToFile(frame_, temp_.File("missing/picture.jpg"), 30, &error));
  EXPECT_FALSE(error.empty());
  // The target directory does not exist, so nothing at all may appear in the temporary directory.
  EXPECT_TRUE(test::FileNames(temp_.Path()).empty());

  const std::string path = temp_.File("kept.jpg");
  ASSERT_TRUE(test::WriteTextFile(path, "older"));
  EXPECT_FALSE(EncodeToFile(frame_, path, 0, &error)) << "quality outside 1..100";
  EXPECT_FALSE(EncodeToFile(CFrameImage{}, path, 30, &error)) << "no picture";
  EXPECT_EQ(test::ReadTextFile(path), "older");
  EXPECT_EQ(test::FileNames(temp_.Path()), std::vector<std::string>{"kept.jpg"});
}

TEST_F(FrameJpegTest, DecodingRefusesWhatIsNotAJpegAndLeavesTheImageEmpty) {
  const std::string path = temp_.File("broken.jpg");
  std::vector<std::uint8_t> jpeg;
  ASSERT_TRUE(EncodeToMemory(frame_, jpeg, 50));
  // Half of a valid JPEG; the second bad case is a path that does not exist.
  jpeg.resize(jpeg.size() / 2);
  ASSERT_TRUE(WriteFileReplacing(path, jpeg));
  const std::string paths[] = {path, temp_.File("absent.jpg")};
  for (const std::string& bad : paths) {
    CFrameImage image;
    ASSERT_TRUE(image.Allocate(4, 4));
    std::string error;
    EXPECT_FALSE(DecodeJpegFile(bad, image, &error)) << bad;
    // Both failures must clear the 4 x 4 image allocated before the call.
    EXPECT_TRUE(image.Empty());
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace korvan
