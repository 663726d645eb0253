/*
 * Serialises the bitmap header and manages an image's padded BGR storage. Allocate sizes the
 * storage and fills in the header, Free releases it, and the copy and swap helpers move pixels
 * between images of equal size.
 */
#include "image/frame_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

// Writes the low `bytes` bytes of value, least significant first; negative fields cast to uint32
// keep their two's-complement bytes.
void PutLe(std::uint8_t* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, 40> BitmapInfoHeader::Bytes() const {
  std::array<std::uint8_t, 40> b{};
  PutLe(&b[0], size, 4);
  PutLe(&b[4], static_cast<std::uint32_t>(width), 4);
  PutLe(&b[8], static_cast<std::uint32_t>(height), 4);
  PutLe(&b[12], planes, 2);
  PutLe(&b[14], bitCount, 2);
  PutLe(&b[16], compression, 4);
  PutLe(&b[20], sizeImage, 4);
  PutLe(&b[24], static_cast<std::uint32_t>(xPelsPerMeter), 4);
  PutLe(&b[28], static_cast<std::uint32_t>(yPelsPerMeter), 4);
  PutLe(&b[32], clrUsed, 4);
  PutLe(&b[36], clrImportant, 4);
  return b;
}

bool PictureSizeUsable(int width, int height) {
  return width > 0 && height > 0 && width <= kJpegMaxSide && height <= kJpegMaxSide &&
         std::int64_t{width} * height <= kJpegMaxPixels;
}

bool CFrameImage::Allocate(int width, int height) {
  if (!PictureSizeUsable(width, height)) {
    Free();
    return false;
  }
  const int stride = PaddedBgrStride(width);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  // A different size releases the old storage before assigning, so the old and new buffers are
  // never held together and a shrink does not keep the larger capacity.
  if (bytes != pixels_.size()) Free();
  try {
    pixels_.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  width_ = width;
  height_ = height;
  stride_ = stride;
  header_ = BitmapInfoHeader{};
  header_.width = width;
  // A 640x480 image stores -480, marking rows as top-down.
  header_.height = -height;
  header_.sizeImage = static_cast<std::uint32_t>(pixels_.size());
  return true;
}

void CFrameImage::Free() {
  // Swapped with an empty vector: clear() would keep the memory of a large picture.
  std::vector<std::uint8_t>().swap(pixels_);
  width_ = height_ = stride_ = 0;
  header_ = BitmapInfoHeader{};
}

bool CFrameImage::CopyPixelsFrom(const CFrameImage& other) {
  if (other.width_ != width_ || other.height_ != height_) return false;
  // Only width*3 bytes per row are copied; this image's padding bytes keep their values.
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
  for (int y = 0; y < height_; ++y) std::memcpy(Row(y), other.Row(y), rowBytes);
  return true;
}

bool CFrameImage::SwapPixels(CFrameImage& other) {
  if (other.width_ != width_ || other.height_ != height_) return false;
  // Only the vectors are exchanged; equal width and height give equal stride, so each header still
  // describes its pixels.
  pixels_.swap(other.pixels_);
  return true;
}

}  // namespace korvan
