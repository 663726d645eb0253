/*
 * Exercises CRegionMask from end to end: byte access through Row and At, rectangle filling,
 * inversion and clearing, and its file. The file is an 8-byte header (width, then height, each a
 * little-endian 32-bit integer) followed by one byte per pixel in row order. Save writes a mask,
 * and Load reads one into a mask already sized by Reset, rescaling by nearest neighbour when the
 * stored size differs. The fixture gives each test a temporary directory and one file path in it.
 * WriteFile forges files with any header, and CScopedFileSizeLimit makes a write fail partway so a
 * failed Save can be checked against the old file.
 */
#include "detect/region_mask.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace korvan {
namespace {

// Writes width and height as the header, then byteCount bytes of 255 whatever the header claims,
// so a file can be made shorter or longer than its size fields imply.
void WriteFile(const std::string& path, std::int32_t width, std::int32_t height, std::size_t byteCount) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Emits the low byte first; the cast to unsigned before shifting makes a negative value come out
  // in two's complement, e.g. -4 as FC FF FF FF.
  const auto put = [&](std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.put(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i)));
  };
  put(width);
  put(height);
  for (std::size_t i = 0; i < byteCount; ++i) out.put(static_cast<char>(255));
}

// Gives each pixel a value from 0 to 250 that depends on both coordinates, weighted apart so a
// swap shows: Stored(1, 0) is 31 but Stored(0, 1) is 7.
std::uint8_t Stored(int row, int column) { return static_cast<std::uint8_t>((row * 31 + column * 7) % 251); }

// While it lives, no file of this process grows beyond `bytes`: writes past it fail as on a
// full disk. Keep it around the write under test only.
class CScopedFileSizeLimit {
 public:
  explicit CScopedFileSizeLimit(rlim_t bytes) {
    // Only the soft limit is lowered and the hard one is kept as saved, so the destructor can
    // raise it back again.
    getrlimit(RLIMIT_FSIZE, &saved_);
    savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not the end of the process
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    // Active is false if setrlimit refused, and the test then fails on its assertion instead of
    // writing unlimited.
    active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // Restores both settings whatever Active returned, so later tests run under the process limits
  // as they were.
  ~CScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedSignal_);
  }
  CScopedFileSizeLimit(const CScopedFileSizeLimit&) = delete;
  CScopedFileSizeLimit& operator=(const CScopedFileSizeLimit&) = delete;
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*savedSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

// Lists the plain file names in a directory, sorted so comparisons don't depend on the order the
// directory yields entries.
std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RegionMaskTest : public ::testing::Test {
 protected:
  // Declared before path_ so it is built first; path_'s initializer calls dir_.File and would use
  // an unconstructed member if the order were swapped.
  test::CTempDir dir_;
  std::string path_ = dir_.File("mask.dat");

  // Fills a 320x240 mask with Stored values and saves it to path_; EXPECT rather than ASSERT is
  // used because gtest's fatal assertions only work in functions returning void.
  CRegionMask Saved320x240() {
    CRegionMask m;
    EXPECT_TRUE(m.Reset(320, 240));
    for (int i = 0; i < 240; ++i) {
      for (int j = 0; j < 320; ++j) m.Row(i)[j] = Stored(i, j);
    }
    EXPECT_TRUE(m.Save(path_));
    return m;
  }
};

TEST_F(RegionMaskTest, SavedFileHasHeaderAndBytes) {
  const CRegionMask saved = Saved320x240();
  std::ifstream in(path_, std::ios::binary);
  std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // 76,800 pixel bytes plus the 8-byte header.
  ASSERT_EQ(bytes.size(), 8u + 320u * 240u);
  // 320 is 0x140 and 240 is 0xF0, each stored low byte first.
  EXPECT_EQ((std::vector<unsigned char>(bytes.begin(), bytes.begin() + 8)),
            (std::vector<unsigned char>{0x40, 0x01, 0, 0, 0xF0, 0, 0, 0}));
  // Row-major: row 1 starts 320 bytes after row 0, so column 1 of row 1 sits at 8 + 320 + 1.
  EXPECT_EQ(bytes[8 + 320 + 1], Stored(1, 1));

  CRegionMask same;
  ASSERT_TRUE(same.Reset(320, 240));
  EXPECT_TRUE(same.Load(path_));
  EXPECT_EQ(same.Bytes(), saved.Bytes());
}

TEST_F(RegionMaskTest, MaskOfAnotherSizeIsRescaledByNearestNeighbour) {
  Saved320x240();
  CRegionMask half;
  ASSERT_TRUE(half.Reset(160, 120));
  ASSERT_TRUE(half.Load(path_));
  CRegionMask twice;
  ASSERT_TRUE(twice.Reset(640, 480));
  ASSERT_TRUE(twice.Load(path_));
  for (int i = 0; i < 120; ++i) {
    // Halving reads every second stored pixel: target (j, i) takes stored row 2i, column 2j.
    for (int j = 0; j < 160; ++j) ASSERT_EQ(half.At(j, i), Stored(2 * i, 2 * j));
  }
  for (int i = 0; i < 480; ++i) {
    // Doubling repeats each stored pixel over a 2x2 block.
    for (int j = 0; j < 640; ++j) ASSERT_EQ(twice.At(j, i), Stored(i / 2, j / 2));
  }
  // An uneven ratio takes row i * h / H and column j * w / W.
  CRegionMask odd;
  ASSERT_TRUE(odd.Reset(100, 70));
  ASSERT_TRUE(odd.Load(path_));
  // For pixel (99, 69): row 69 * 240 / 70 = 236 and column 99 * 320 / 100 = 316, both truncated by
  // integer division.
  EXPECT_EQ(odd.At(99, 69), Stored(69 * 240 / 70, 99 * 320 / 100));
}

TEST_F(RegionMaskTest, BadFilesAreRefusedAndLeaveTheMaskClear) {
  struct Case {
    const char* name;
    std::int32_t width;
    std::int32_t height;
    std::size_t bytes;
    const char* why;  // in the one line that reports the refusal
  };
  // 8x4 needs 32 pixel bytes; 0x7FFFFFFF squared overflows any 32-bit product, yet the refusal has
  // to be named as a bad size.
  const Case cases[] = {
      {"bytes cut short", 8, 4, 31, "shorter than its header says (8x4 needs 32 bytes, 31 present)"},
      {"zero width", 0, 4, 32, "bad size (0x4)"},
      {"negative height", 8, -4, 32, "bad size (8x-4)"},
      {"size far beyond the file", 0x7FFFFFFF, 0x7FFFFFFF, 64, "bad size"},
  };
  // Each refusal is exactly one stderr line naming the file, then ": " and the reason.
  auto expectOneLineSaying = [this](const std::string& err, const std::string& why) {
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(path_ + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(why), std::string::npos) << err;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(path_, c.width, c.height, c.bytes);
    CRegionMask m;
    ASSERT_TRUE(m.Reset(8, 4));
    // Inverting first moves the mask away from its Reset state, so the all-zero check below needs
    // the failed Load to have cleared it.
    m.Invert();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(m.Load(path_));
    expectOneLineSaying(::testing::internal::GetCapturedStderr(), c.why);
    EXPECT_TRUE(std::all_of(m.Bytes().begin(), m.Bytes().end(), [](std::uint8_t b) { return b == 0; }));
  }
  {
    // Six bytes cannot even hold the 8-byte header.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << "abcdef";
    CRegionMask m;
    ASSERT_TRUE(m.Reset(8, 4));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(m.Load(path_));
    expectOneLineSaying(::testing::internal::GetCapturedStderr(), "shorter than its header (6 bytes)");
  }
  CRegionMask m;
  ASSERT_TRUE(m.Reset(8, 4));
  // A missing mask is ordinary and says nothing.
  ::testing::internal::CaptureStderr();
  // Load still fails for a missing file, but writes nothing to stderr.
  EXPECT_FALSE(m.Load(dir_.File("missing.dat")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Save does not create missing directories.
  EXPECT_FALSE(m.Save(dir_.File("no/dir/mask.dat")));
}

TEST_F(RegionMaskTest, FailedSaveKeepsTheOldMaskAndAGoodOneReplacesIt) {
  const CRegionMask old = Saved320x240();
  CRegionMask edited;
  ASSERT_TRUE(edited.Reset(640, 480));
  // The edited mask is 640x480, so its file would be 307,208 bytes, far past the 4,096-byte limit
  // below.
  edited.FillRect(0, 0, 100, 100, kMaskIgnored);

  bool saved = true;
  bool limited = false;
  {
    // The disk fills up a few kilobytes into the new mask.
    CScopedFileSizeLimit full(4096);
    limited = full.Active();
    // Save is tried only under an active limit, and the assertions wait until the block ends so
    // the limit is lifted before anything else reads or writes files.
    if (limited) saved = edited.Save(path_);
  }
  ASSERT_TRUE(limited);
  EXPECT_FALSE(saved);
  CRegionMask reloaded;
  ASSERT_TRUE(reloaded.Reset(320, 240));
  // Passing here means the failed Save left the old 320x240 file loadable with its old bytes.
  EXPECT_TRUE(reloaded.Load(path_)) << "the old mask was damaged";
  EXPECT_EQ(reloaded.Bytes(), old.Bytes());
  EXPECT_EQ(FileNames(dir_.Path()), std::vector<std::string>{"mask.dat"}) << "no temporary file stays";

  // A smaller mask over a larger file leaves no trace of the old bytes.
  CRegionMask small;
  ASSERT_TRUE(small.Reset(16, 8));
  small.FillRect(0, 0, 4, 4, kMaskIgnored);
  ASSERT_TRUE(small.Save(path_));
  // 136 bytes: the new file is cut to its own size rather than written over the front of the
  // 76,808-byte one.
  EXPECT_EQ(std::filesystem::file_size(path_), 8u + 16u * 8u);
  ASSERT_TRUE(reloaded.Reset(16, 8));
  ASSERT_TRUE(reloaded.Load(path_));
  EXPECT_EQ(reloaded.Bytes(), small.Bytes());
  EXPECT_EQ(FileNames(dir_.Path()), std::vector<std::string>{"mask.dat"});
}

TEST_F(RegionMaskTest, StoredSizeAboveTheCapIsRefusedEvenWhenTheFileHoldsIt) {
  // 9000 x 9000 bytes really follow the header (a sparse file, so the test stays cheap).
  WriteFile(path_, 9000, 9000, 0);
  // resize_file pads with zero bytes, giving exactly the 81,000,000 pixel bytes the header
  // announces.
  std::filesystem::resize_file(path_, 8u + 9000u * 9000u);
  ASSERT_GT(std::int64_t{9000} * 9000, kMaxStoredMaskPixels);
  CRegionMask m;
  ASSERT_TRUE(m.Reset(8, 4));
  // Refused only because of the cap, since every pixel byte is present.
  EXPECT_FALSE(m.Load(path_));

  // The largest allowed stored size still loads.
  WriteFile(path_, 8192, 8192, 0);
  std::filesystem::resize_file(path_, 8u + 8192u * 8192u);
  ASSERT_EQ(std::int64_t{8192} * 8192, kMaxStoredMaskPixels);
  // An 8192x8192 file equals the cap and loads, rescaled into the 8x4 mask.
  EXPECT_TRUE(m.Load(path_));
}

TEST_F(RegionMaskTest, SizesAreValidated) {
  CRegionMask m;
  EXPECT_FALSE(m.Reset(0, 10));
  EXPECT_FALSE(m.Reset(10, -1));
  // Failed Resets leave the mask empty.
  EXPECT_TRUE(m.Empty());
  WriteFile(path_, 8, 4, 32);
  EXPECT_FALSE(m.Load(path_));  // nothing to load into
}

TEST_F(RegionMaskTest, RectanglesLeaveOutTheFarRowAndColumn) {
  CRegionMask m;
  ASSERT_TRUE(m.Reset(40, 30));
  // The two corners may come in either order: (20, 15) and (10, 10) cover columns 10 to 19 and
  // rows 10 to 14, 10 x 5 pixels, the far row and column excluded.
  m.FillRect(20, 15, 10, 10, kMaskIgnored);
  EXPECT_EQ(std::count(m.Bytes().begin(), m.Bytes().end(), kMaskIgnored), 10 * 5);
  // At takes the column first, then the row.
  EXPECT_EQ(m.At(10, 10), kMaskIgnored);
  EXPECT_EQ(m.At(19, 14), kMaskIgnored);
  EXPECT_EQ(m.At(20, 14), kMaskWatched);
  EXPECT_EQ(m.At(19, 15), kMaskWatched);
  // The same rectangle, given with its corners the other way round, paints it back to watched.
  m.FillRect(10, 10, 20, 15, kMaskWatched);
  EXPECT_EQ(std::count(m.Bytes().begin(), m.Bytes().end(), kMaskIgnored), 0);

  // Dragged to the very edge: the end point is clamped, the last row and column stay watched.
  m.FillRect(0, 0, 500, 500, kMaskIgnored);
  EXPECT_EQ(m.At(38, 28), kMaskIgnored);
  EXPECT_EQ(m.At(39, 0), kMaskWatched);
  EXPECT_EQ(m.At(0, 29), kMaskWatched);
  // Invert swaps the two values on every pixel.
  m.Invert();
  EXPECT_EQ(m.At(39, 29), kMaskIgnored);
  EXPECT_EQ(m.At(0, 0), kMaskWatched);
  m.Clear();
  EXPECT_EQ(std::count(m.Bytes().begin(), m.Bytes().end(), kMaskWatched), 40 * 30);
}

}  // namespace
}  // namespace korvan
