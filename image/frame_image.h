#pragma once
// A camera picture as every part of the station passes it around: 24-bit blue-green-red pixels,
// rows top-down, each row padded to a multiple of 4 bytes, plus a grey plane of the same size
// for the motion detector and row tables for both.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/frame_buffer.h"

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

class CFrameImage {
 public:
  CFrameImage() = default;
  CFrameImage(const CFrameImage&) = delete;
  CFrameImage& operator=(const CFrameImage&) = delete;

  // Frees the planes of any earlier size and makes zero-filled planes for the new size; false
  // (and an empty image) for a size that is not positive or too large, or when memory runs out.
  bool Allocate(int width, int height);
  void Free();

  // Fills the grey plane: (blue + green + red) / 3 for every pixel. Does nothing on an empty image.
  void ToGrey();

  // Copies the pixels of an image of the same size row by row (strides may differ); false when
  // the sizes differ.
  bool CopyPixelsFrom(const CFrameImage& other);

  bool Empty() const { return pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }

  std::uint8_t* Row(int y) { return pixelRows_[static_cast<std::size_t>(y)]; }
  const std::uint8_t* Row(int y) const { return pixelRows_[static_cast<std::size_t>(y)]; }
  std::uint8_t* Pixels() { return pixels_.data(); }
  const std::uint8_t* Pixels() const { return pixels_.data(); }
  std::size_t PixelBytes() const { return pixels_.size(); }
  // Row tables, as the detector and the encoders take them.
  const std::uint8_t* const* PixelRows() const { return pixelRows_.data(); }
  std::uint8_t* GreyRow(int y) { return greyRows_[static_cast<std::size_t>(y)]; }
  const std::uint8_t* const* GreyRows() const { return greyRows_.data(); }
  const std::uint8_t* Grey() const { return grey_.data(); }

  const BitmapInfoHeader& Header() const { return header_; }

  // The pixel plane as a capture device writes into it.
  FrameBuffer AsFrameBuffer() { return FrameBuffer{pixels_.data(), pixels_.size(), stride_}; }

 private:
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint8_t*> pixelRows_;
  std::vector<std::uint8_t> grey_;
  std::vector<std::uint8_t*> greyRows_;
  BitmapInfoHeader header_;
};

}  // namespace korvan
