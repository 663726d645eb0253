#pragma once
// A camera picture as every part of the station owns it: 24-bit blue-green-red pixels, rows
// top-down, each row padded to a multiple of 4 bytes. Code that only reads or draws into
// pixels takes a view (image/bgr_view.h) instead.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/bgr_view.h"

namespace korvan {

// The 40-byte bitmap header that describes the pixel plane (width, -height for top-down rows,
// 1 plane, 24 bits, uncompressed); written little-endian by Header().
struct BitmapInfoHeader {
  std::uint32_t size = 40;
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows top-down
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t sizeImage = 0;
  std::int32_t xPelsPerMeter = 0;
  std::int32_t yPelsPerMeter = 0;
  std::uint32_t clrUsed = 0;
  std::uint32_t clrImportant = 0;

  // The 40 bytes as stored in bitmap files and AVI stream formats.
  std::array<std::uint8_t, 40> Bytes() const;
};

// A size every picture of the station can take: positive and within the JPEG codec's caps.
bool PictureSizeUsable(int width, int height);

class CFrameImage {
 public:
  CFrameImage() = default;
  CFrameImage(const CFrameImage&) = delete;
  CFrameImage& operator=(const CFrameImage&) = delete;
  CFrameImage(CFrameImage&&) noexcept = default;
  CFrameImage& operator=(CFrameImage&&) noexcept = default;

  // Makes zero-filled pixels for the size, reusing the storage when it has that size already;
  // false (and an empty image) for a size that is not usable, or when memory runs out.
  bool Allocate(int width, int height);
  void Free();

  // Copies the pixels of an image of the same size row by row; false when the sizes differ.
  bool CopyPixelsFrom(const CFrameImage& other);
  // Exchanges the pixels of two images of the same size, so a frame changes hands without a
  // copy; false (and nothing exchanged) when the sizes differ.
  bool SwapPixels(CFrameImage& other);

  bool Empty() const { return pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }

  std::uint8_t* Row(int y) { return pixels_.data() + RowOffset(y); }
  const std::uint8_t* Row(int y) const { return pixels_.data() + RowOffset(y); }
  std::uint8_t* Pixels() { return pixels_.data(); }
  const std::uint8_t* Pixels() const { return pixels_.data(); }
  std::size_t PixelBytes() const { return pixels_.size(); }

  BgrView View() { return BgrView{pixels_.data(), width_, height_, stride_}; }
  ConstBgrView View() const { return ConstBgrView{pixels_.data(), width_, height_, stride_}; }

  const BitmapInfoHeader& Header() const { return header_; }

 private:
  std::size_t RowOffset(int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
  }

  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  BitmapInfoHeader header_;
};

}  // namespace korvan
