#pragma once
// The logo: an uncompressed 24-bit bitmap file read into top-down rows. Everything in the file is
// checked before it is used: a damaged or hostile file is refused, never read past its end.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

// Larger logos are refused from their header; no picture the station makes is wider or higher.
inline constexpr int kMaxLogoSide = 8192;

struct CLogoBitmap {
  int width = 0;
  int height = 0;
  int stride = 0;  // width * 3 rounded up to a multiple of 4
  std::vector<std::uint8_t> pixels;  // top-down rows of blue, green, red

  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
  }
};

// What a bitmap file's headers say, once they have been found usable.
struct BitmapLayout {
  int width = 0;
  int height = 0;          // always positive
  bool bottomUp = false;   // rows stored from the bottom (a positive height in the file)
  std::uint32_t pixelOffset = 0;
  int stride = 0;
};

// Reads and checks the headers: "BM", an info header of at least 40 bytes, 24 bits per pixel,
// no compression, sizes from 1 to kMaxLogoSide, and pixel rows that lie wholly inside the file.
// False with a reason in `error` otherwise.
bool ReadBitmapLayout(const std::string& path, BitmapLayout& layout, std::string* error = nullptr);

// Reads the whole logo; on failure `logo` is left empty.
bool ReadLogoBitmap(const std::string& path, CLogoBitmap& logo, std::string* error = nullptr);

// True when the file is a usable logo. Otherwise, with `showMessage`, tells the user which
// bitmaps are supported.
bool CheckBitmap(const std::string& fileName, bool showMessage);

}  // namespace korvan
