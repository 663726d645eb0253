/*
 * Checks reading 24-bit uncompressed BMP files into a top-down logo with padded rows. It also
 * checks CheckBitmap, which reports whether a file is supported and shows a message only when
 * asked. Files are built byte by byte with BitmapFileBytes. They are then damaged at known header
 * offsets, and each malformed or unsupported layout must be refused with an error text and an
 * empty logo. Message boxes are caught by the test environment's recording presenter.
 */
#include "image/logo_bitmap.h"

#include <gtest/gtest.h>

#include <functional>

#include "image/stamp_test_env.h"

namespace korvan {
namespace {

using test::BitmapFileSpec;
using test::Colour;

// Each position gets its own colour, so a swapped row or column shows; for the small sizes used,
// every channel fits in a byte.
Colour Gradient(int x, int y) {
  return {static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 20),
          static_cast<std::uint8_t>(x + y + 1)};
}

class LogoBitmapTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = env_.Files().File(name);
    EXPECT_TRUE(WriteFileReplacing(path, bytes));
    return path;
  }

  test::CStampTestEnv env_;
};

TEST_F(LogoBitmapTest, BottomUpAndTopDownFilesGiveTheSameTopDownLogo) {
  // Width 5: 15 bytes of pixels and one byte of padding per row.
  BitmapFileSpec spec{.width = 5, .height = 3, .pixel = Gradient};
  const std::string bottomUp = Write("up.bmp", test::BitmapFileBytes(spec));
  // A negative height stores the rows top-down; both files must yield the same pixels.
  spec.height = -3;
  const std::string topDown = Write("down.bmp", test::BitmapFileBytes(spec));

  CLogoBitmap fromBottomUp;
  CLogoBitmap fromTopDown;
  ASSERT_TRUE(ReadLogoBitmap(bottomUp, fromBottomUp));
  ASSERT_TRUE(ReadLogoBitmap(topDown, fromTopDown));
  EXPECT_EQ(fromBottomUp.width, 5);
  EXPECT_EQ(fromBottomUp.height, 3);
  // 5 × 3 = 15 bytes rounded up to 16.
  EXPECT_EQ(fromBottomUp.stride, 16);
  EXPECT_EQ(fromBottomUp.pixels, fromTopDown.pixels);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      const std::uint8_t* p = fromBottomUp.Row(y) + x * 3;
      EXPECT_EQ((Colour{p[0], p[1], p[2]}), Gradient(x, y)) << x << "," << y;
    }
  }
  EXPECT_TRUE(CheckBitmap(bottomUp, true));
  EXPECT_TRUE(env_.messages.shown.empty());
}

TEST_F(LogoBitmapTest, LargerInfoHeadersAreReadFromThePixelOffset) {
  // A 124-byte info header puts the pixels at 14 + 124 = 138, so the reader must follow the stored
  // pixel offset rather than assume a 40-byte header.
  const std::string path = Write("v5.bmp", test::BitmapFileBytes({.width = 2, .height = 2, .infoSize = 124, .pixel = Gradient}));
  CLogoBitmap logo;
  ASSERT_TRUE(ReadLogoBitmap(path, logo));
  EXPECT_EQ(logo.Row(1)[3], Gradient(1, 1).b);
}

// Each case damages a good 4 x 2 file in one way.
struct DamagedCase {
  const char* what;
  std::function<void(std::vector<std::uint8_t>&)> damage;
};

void PutLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  // Overwrites four existing bytes little-endian, whereas PutLe appends.
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST_F(LogoBitmapTest, DamagedOrUnsupportedFilesAreRefused) {
  // Offsets follow the layout that BitmapFileBytes writes: 10 pixel offset, 14 info header size,
  // 18 width, 22 height, 28 bits per pixel, 30 compression.
  const std::vector<DamagedCase> cases = {
      {"not a bitmap", [](auto& b) { b[0] = 'P'; }},
      {"8 bits per pixel", [](auto& b) { b[28] = 8; }},
      {"32 bits per pixel", [](auto& b) { b[28] = 32; }},
      {"compressed", [](auto& b) { PutLe32(b, 30, 1); }},
      {"old 12-byte header", [](auto& b) { PutLe32(b, 14, 12); }},
      {"zero width", [](auto& b) { PutLe32(b, 18, 0); }},
      {"negative width", [](auto& b) { PutLe32(b, 18, 0xFFFFFFFC); }},
      {"zero height", [](auto& b) { PutLe32(b, 22, 0); }},
      {"most negative height", [](auto& b) { PutLe32(b, 22, 0x80000000); }},
      {"width beyond the cap", [](auto& b) { PutLe32(b, 18, kMaxLogoSide + 1); }},
      {"huge size in a small file", [](auto& b) { PutLe32(b, 18, 8000); PutLe32(b, 22, 8000); }},
      {"pixels start in the header", [](auto& b) { PutLe32(b, 10, 20); }},
      {"pixels start past the end", [](auto& b) { PutLe32(b, 10, 0xFFFFFFF0); }},
      {"last row cut short", [](auto& b) { b.pop_back(); }},
      {"header cut short", [](auto& b) { b.resize(40); }},
      {"empty file", [](auto& b) { b.clear(); }},
  };
  // 4 x 2 at 24 bits has a stride of 12 with no padding and pixels from offset 54, so the file is
  // 54 + 24 = 78 bytes; cutting it to 40 ends it inside the header.
  const auto good = test::BitmapFileBytes({.width = 4, .height = 2, .pixel = Gradient});
  for (const auto& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    const std::string path = Write("damaged.bmp", bytes);
    CLogoBitmap logo;
    // A stale width of 99 must be reset to zero by every failure.
    logo.width = 99;
    std::string error;
    EXPECT_FALSE(ReadLogoBitmap(path, logo, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
    EXPECT_EQ(logo.width, 0) << c.what;
    EXPECT_TRUE(logo.pixels.empty()) << c.what;
    // CheckBitmap is asked not to show messages here, so no case may add one.
    EXPECT_FALSE(CheckBitmap(path, false)) << c.what;
  }
  EXPECT_TRUE(env_.messages.shown.empty()) << "no message unless asked";
}

TEST_F(LogoBitmapTest, CheckBitmapTellsWhichFilesAreSupportedWhenAsked) {
  const std::string eightBit = Write("grey.bmp", test::BitmapFileBytes({.width = 4, .height = 4, .bitCount = 8}));
  // With messages asked for, the 8-bit file and the missing file each add one message.
  EXPECT_FALSE(CheckBitmap(eightBit, true));
  EXPECT_FALSE(CheckBitmap(env_.Files().File("missing.bmp"), true));
  ASSERT_EQ(env_.messages.shown.size(), 2u);
  EXPECT_EQ(env_.messages.shown[0], "Unsupported file format. Need uncompressed BMP in 24 bits/pixel.");

  CLogoBitmap logo;
  std::string error;
  EXPECT_FALSE(ReadLogoBitmap(env_.Files().File("missing.bmp"), logo, &error));
  // The error text for a file that cannot be opened says so.
  EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvan
