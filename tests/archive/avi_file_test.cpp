// The AVI writer and reader of the video log, checked against each other and against ffprobe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "archive/avi_reader.h"
#include "archive/avi_test_support.h"
#include "archive/avi_writer.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"

namespace korvan {
namespace {

using test::CTempDir;
using test::PaintFrame;

// One run's parameters: the compression and the frame size, with both even and odd widths and
// heights.
struct SizeCase {
  AviCompression compression;
  int width;
  int height;
};

class AviFileTest : public ::testing::TestWithParam<SizeCase> {};

// Mean absolute difference of two pictures of one size.
double Difference(const CFrameImage& a, const CFrameImage& b) {
  // Sums the absolute difference of every byte in every row (three bytes a pixel) and divides by
  // the byte count. If every byte differs by 2, the result is 2.0.
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width() * 3; ++x) sum += std::abs(a.Row(y)[x] - b.Row(y)[x]);
  }
  return sum / (a.Width() * a.Height() * 3.0);
}

TEST_P(AviFileTest, FramesReadBackInOrderAndFfprobeCountsThem) {
  const SizeCase c = GetParam();
  CTempDir dir;
  const std::string path = dir.File("clip.avi");
  constexpr int kFrames = 7;
  CAviWriter writer;
  AviWriterOptions options;
  options.compression = c.compression;
  // High quality keeps JPEG loss small enough for the nearness check on read-back.
  options.jpegQuality = 95;
  ASSERT_TRUE(writer.Create(path, c.width, c.height, options));
  CFrameImage frame;
  for (int i = 0; i < kFrames; ++i) {
    PaintFrame(frame, c.width, c.height, i);
    ASSERT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
  }
  ASSERT_TRUE(writer.Close());

  CAviReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(path, &error)) << error;
  EXPECT_TRUE(reader.UsedIndex());
  EXPECT_EQ(reader.FrameCount(), kFrames);
  EXPECT_EQ(reader.Width(), c.width);
  EXPECT_EQ(reader.Height(), c.height);
  EXPECT_EQ(reader.Rate(), kDefaultAviRate);
  CFrameImage read;
  CFrameImage expected;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_TRUE(reader.ReadFrame(static_cast<std::uint32_t>(i), read, &error)) << error;
    PaintFrame(expected, c.width, c.height, i);
    // Uncompressed frames must come back byte for byte. JPEG is lossy, so each frame only has to
    // be less than half as far from its own picture as from the picture of the next seed.
    if (c.compression == AviCompression::kUncompressed) {
      EXPECT_EQ(Difference(read, expected), 0.0) << "frame " << i;
    } else {
      // Each frame is nearer its own picture than the next one's.
      PaintFrame(frame, c.width, c.height, i + 1);
      EXPECT_LT(Difference(read, expected), Difference(read, frame) / 2) << "frame " << i;
    }
  }

  // ran is false when ffprobe cannot be started or exits non-zero, so this check needs ffprobe on
  // the path.
  const test::ProbeResult probe = test::ProbeAvi(path);
  ASSERT_TRUE(probe.ran) << probe.output;
  EXPECT_EQ(probe.frames, kFrames) << probe.output;
  EXPECT_EQ(probe.width, c.width);
  EXPECT_EQ(probe.height, c.height);
  EXPECT_EQ(probe.rate, "5/1");
}

INSTANTIATE_TEST_SUITE_P(Sizes, AviFileTest,
                         ::testing::Values(SizeCase{AviCompression::kMotionJpeg, 64, 48},
                                           SizeCase{AviCompression::kMotionJpeg, 33, 17},
                                           SizeCase{AviCompression::kUncompressed, 64, 48},
                                           SizeCase{AviCompression::kUncompressed, 33, 17},
                                           SizeCase{AviCompression::kUncompressed, 1, 3}));

// A writer killed at any moment leaves a file without its index whose header counts the whole
// frames only; whatever was cut, the frames before the cut read back.
TEST(AviKilledWriterTest, FileCutAnywhereReadsUpToItsLastWholeFrame) {
  CTempDir dir;
  const std::string path = dir.File("open.avi");
  CAviWriter writer;
  AviWriterOptions options;
  options.compression = AviCompression::kUncompressed;
  ASSERT_TRUE(writer.Create(path, 20, 10, options));
  std::vector<std::uint64_t> frameEnds;
  CFrameImage frame;
  for (int i = 0; i < 6; ++i) {
    PaintFrame(frame, 20, 10, i);
    ASSERT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
    // Bytes() after each write records where that frame ends in the file; these are the points at
    // which a cut leaves a whole frame.
    frameEnds.push_back(writer.Bytes());
  }
  // A copy taken before the close is what a killed writer leaves.
  const std::string open = dir.File("killed.avi");
  std::filesystem::copy_file(path, open);
  writer.Close();
  const std::uint64_t full = std::filesystem::file_size(open);
  // The copy ends exactly at the last frame, so before the close nothing but frames had been
  // written after the header.
  ASSERT_EQ(full, frameEnds.back());

  std::mt19937 random(12345);
  // Fixed cuts: the whole file (6 frames), one byte short (5), exactly at the end of the third
  // frame (3), five bytes past it (3), and one byte before the first frame ends (0). Twenty random
  // cuts from a fixed seed follow, so every run tests the same points.
  std::vector<std::uint64_t> cuts = {full, full - 1, frameEnds[2], frameEnds[2] + 5, frameEnds[0] - 1};
  for (int i = 0; i < 20; ++i) cuts.push_back(std::uniform_int_distribution<std::uint64_t>(300, full)(random));
  for (const std::uint64_t cut : cuts) {
    const std::string cutPath = dir.File("cut.avi");
    std::filesystem::copy_file(open, cutPath, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cutPath, cut);
    // whole counts the frames that end at or before the cut; with cut = frameEnds[2] + 5 it stops
    // at 3.
    std::uint32_t whole = 0;
    while (whole < frameEnds.size() && frameEnds[whole] <= cut) ++whole;
    CAviReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(cutPath, &error)) << "cut at " << cut << ": " << error;
    // No index survives the cut, so the reader must find the frames by scanning the file.
    EXPECT_FALSE(reader.UsedIndex());
    ASSERT_EQ(reader.FrameCount(), whole) << "cut at " << cut;
    CFrameImage read;
    CFrameImage expected;
    for (std::uint32_t f = 0; f < whole; ++f) {
      ASSERT_TRUE(reader.ReadFrame(f, read, &error)) << error;
      PaintFrame(expected, 20, 10, static_cast<int>(f));
      EXPECT_EQ(Difference(read, expected), 0.0);
    }
  }
  // ffprobe also counts all six frames in the copy that has no index.
  const test::ProbeResult probe = test::ProbeAvi(open);
  ASSERT_TRUE(probe.ran) << probe.output;
  EXPECT_EQ(probe.frames, 6) << probe.output;
}

// A killed writer's file that the file system left with a zero-filled tail (space set aside for
// it): the tail holds no frames, and every frame before it is found, whether the chunks are
// small (read many to a block) or larger than a block.
TEST(AviKilledWriterTest, AZeroFilledTailHidesNoFrame) {
  // Frames of 600 and 180000 pixel bytes uncompressed, and a Motion JPEG picture, so the scan
  // meets chunks of very different sizes.
  const SizeCase cases[] = {{AviCompression::kUncompressed, 20, 10},
                            {AviCompression::kUncompressed, 300, 200},
                            {AviCompression::kMotionJpeg, 320, 240}};
  for (const SizeCase& c : cases) {
    CTempDir dir;
    const std::string path = dir.File("open.avi");
    CAviWriter writer;
    AviWriterOptions options;
    options.compression = c.compression;
    ASSERT_TRUE(writer.Create(path, c.width, c.height, options));
    CFrameImage frame;
    for (int i = 0; i < 40; ++i) {
      PaintFrame(frame, c.width, c.height, i);
      ASSERT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
    }
    const std::string padded = dir.File("padded.avi");
    std::filesystem::copy_file(path, padded);
    writer.Close();
    // Three blocks and a little, ending off the eight-byte step of the empty chunks.
    std::filesystem::resize_file(padded, std::filesystem::file_size(padded) + 3 * 1024 * 1024 + 5);

    CAviReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(padded, &error)) << c.width << ": " << error;
    EXPECT_FALSE(reader.UsedIndex());
    ASSERT_EQ(reader.FrameCount(), 40u) << c.width;
    CFrameImage read;
    CFrameImage expected;
    for (std::uint32_t f = 0; f < reader.FrameCount(); ++f) {
      ASSERT_TRUE(reader.ReadFrame(f, read, &error)) << error;
      PaintFrame(expected, c.width, c.height, static_cast<int>(f));
      // The uncompressed frames must match within 0.001 mean difference; the JPEG frames, at the
      // default quality, within 8.0.
      EXPECT_LT(Difference(read, expected), c.compression == AviCompression::kUncompressed ? 0.001 : 8.0) << f;
    }
  }
}

TEST(AviWriterTest, RefusesTheFrameThatWouldPassTheSizeLimit) {
  CTempDir dir;
  const std::string path = dir.File("small.avi");
  CAviWriter writer;
  AviWriterOptions options;
  options.compression = AviCompression::kUncompressed;
  // Header, two frames of 16x8 (48-byte rows) with their chunk headers and two index entries.
  options.maxBytes = 224 + 2 * (8 + 48 * 8) + 8 + 2 * 16;
  ASSERT_TRUE(writer.Create(path, 16, 8, options));
  CFrameImage frame;
  PaintFrame(frame, 16, 8, 1);
  EXPECT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
  EXPECT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
  // A third frame would need another 392 bytes and a 16-byte index entry beyond 1048, so it is
  // refused as full rather than written.
  EXPECT_EQ(writer.Write(frame.View()), AviWriteResult::kFull);
  PaintFrame(frame, 8, 8, 1);
  // A frame of another size is refused as a failure, and neither refusal harms the two frames
  // already written: the file closes at exactly maxBytes and reads back two frames.
  EXPECT_EQ(writer.Write(frame.View()), AviWriteResult::kFailed);
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(std::filesystem::file_size(path), options.maxBytes);
  CAviReader reader;
  ASSERT_TRUE(reader.Open(path));
  EXPECT_EQ(reader.FrameCount(), 2u);
}

TEST(AviReaderTest, RefusesWhatIsNoVideoLog) {
  CTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The inputs are empty, plain text, a RIFF "AVI " header with no streams, and a RIFF WAVE
  // header. The length 12 keeps the embedded zero bytes, which a constructor from a bare literal
  // would stop at.
  const Case cases[] = {
      {"empty", ""},
      {"text", "hello, this is no AVI file at all"},
      {"riff without streams", std::string("RIFF\x04\0\0\0AVI ", 12)},
      {"wave", std::string("RIFF\x04\0\0\0WAVE", 12)},
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("bad.avi");
    ASSERT_TRUE(test::WriteTextFile(path, c.bytes));
    CAviReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(path, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
  CAviReader reader;
  // A file that does not exist is refused as well.
  EXPECT_FALSE(reader.Open(dir.File("missing.avi")));
}

}  // namespace
}  // namespace korvan
