#pragma once
// JPEG reading and writing on raw pixel buffers: 24-bit blue-green-red, rows top-down (the
// picture-facing calls are in image/frame_jpeg.h). Every call is self-contained (its own codec
// state), so any thread may call at any time. Failures return false with a readable reason in
// `error` when one is given.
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

// How a picture's colour is stored: YCbCr with the chroma halved both ways (4:2:0) or only across
// (4:2:2), as cameras send them, or anything else (grey, 4:4:4, CMYK, ...).
enum class JpegLayout { kOther, kYuv420, kYuv422 };

struct JpegHeader {
  int width = 0;
  int height = 0;
  JpegLayout layout = JpegLayout::kOther;
};

// Width and height from a JPEG header; refuses pictures beyond the size caps.
bool ReadJpegHeader(std::span<const std::uint8_t> jpeg, JpegHeader& header,
                    std::string* error = nullptr);
bool ReadJpegFileHeader(const std::string& path, JpegHeader& header, std::string* error = nullptr);

// Decodes into a caller's buffer of exactly the picture's size: `height` rows of `stride` bytes
// (stride at least 3 * width). A picture of any other size is refused, the buffer untouched.
bool DecodeJpegInto(std::span<const std::uint8_t> jpeg, std::uint8_t* pixels, int width,
                    int height, int stride, std::string* error = nullptr);

// Decodes a 4:2:0 or 4:2:2 YCbCr picture of exactly `width` x `height` straight into its Y, Cb
// and Cr planes, no colour converted: the luma plane of `height` rows of `width` bytes, the chroma
// planes (width + 1) / 2 bytes wide and, for 4:2:0, (height + 1) / 2 rows; each plane's rows
// `strides` bytes apart. A picture of another size or layout is refused, the planes untouched.
bool DecodeJpegToPlanes(std::span<const std::uint8_t> jpeg, int width, int height, std::uint8_t* const planes[3],
                        const int strides[3], std::string* error = nullptr);

// Encodes `height` rows of `width` pixels, `stride` bytes apart, into `jpeg` (sized to the
// result): baseline JPEG with 2x2 chroma subsampling; `quality` runs from 1 to 100.
bool EncodeJpegPixels(const std::uint8_t* pixels, int width, int height, int stride, int quality,
                      std::vector<std::uint8_t>& jpeg, std::string* error = nullptr);

}  // namespace korvan
