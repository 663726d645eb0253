#pragma once
// JPEG reading and writing for the whole station: archive pictures, the web picture, the skin and
// splash pictures and the file and FTP picture sources. Pictures are 24-bit blue-green-red with
// rows top-down. Every call is self-contained (its own codec state), so any thread may call at
// any time. Failures return false with a readable reason in `error` when one is given.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan {

// Larger pictures are refused from their header, before anything is allocated for them.
inline constexpr int kJpegMaxSide = 16384;
inline constexpr std::int64_t kJpegMaxPixels = std::int64_t{64} * 1024 * 1024;
// JPEG files larger than this are not read into memory.
inline constexpr std::int64_t kJpegMaxFileBytes = std::int64_t{256} * 1024 * 1024;

struct JpegHeader {
  int width = 0;
  int height = 0;
};

// A decoded picture that owns its pixels: rows top-down, each padded to a multiple of 4 bytes.
struct BgrPicture {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  std::vector<std::uint8_t> pixels;

  std::uint8_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * stride;
  }
};

// Borrowed BGR pixels to encode: `stride` bytes from one top-down row to the next.
struct BgrView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Bytes of one 24-bit row padded to a multiple of 4.
int PaddedBgrStride(int width);

// Width and height from a JPEG header; refuses pictures beyond the size caps.
bool ReadJpegHeader(std::span<const std::uint8_t> jpeg, JpegHeader& header,
                    std::string* error = nullptr);
bool ReadJpegFileHeader(const std::string& path, JpegHeader& header, std::string* error = nullptr);

// Decodes into a caller's buffer of exactly the picture's size: `height` rows of `stride` bytes
// (stride at least 3 * width). A picture of any other size is refused, the buffer untouched.
bool DecodeJpegInto(std::span<const std::uint8_t> jpeg, std::uint8_t* pixels, int width,
                    int height, int stride, std::string* error = nullptr);

// Decodes into `picture`, reusing its pixel storage when it is large enough. On failure the
// picture is left empty.
bool DecodeJpeg(std::span<const std::uint8_t> jpeg, BgrPicture& picture,
                std::string* error = nullptr);
bool DecodeJpegFile(const std::string& path, BgrPicture& picture, std::string* error = nullptr);

// Baseline JPEG with 2x2 chroma subsampling; `quality` runs from 1 to 100.
bool EncodeJpeg(const BgrView& image, int quality, std::vector<std::uint8_t>& jpeg,
                std::string* error = nullptr);
// Writes through a temporary file in the target's directory renamed over `path`, so readers
// never see half a picture and a failure leaves no file behind.
bool EncodeJpegToFile(const BgrView& image, int quality, const std::string& path,
                      std::string* error = nullptr);

}  // namespace korvan
