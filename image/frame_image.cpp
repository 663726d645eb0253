#include "image/frame_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

// (b + g + r) / 3 for every possible sum, so the grey conversion needs no division per pixel.
constexpr std::array<std::uint8_t, 766> kDivideBy3 = [] {
  std::array<std::uint8_t, 766> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i / 3);
  return table;
}();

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

bool CFrameImage::Allocate(int width, int height) {
  Free();
  if (width <= 0 || height <= 0 || width > kJpegMaxSide || height > kJpegMaxSide ||
      std::int64_t{width} * height > kJpegMaxPixels) {
    return false;
  }
  try {
    const int stride = PaddedBgrStride(width);
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    pixels_.assign(static_cast<std::size_t>(stride) * h, 0);
    grey_.assign(w * h, 0);
    pixelRows_.resize(h);
    greyRows_.resize(h);
    for (std::size_t y = 0; y < h; ++y) {
      pixelRows_[y] = pixels_.data() + y * static_cast<std::size_t>(stride);
      greyRows_[y] = grey_.data() + y * w;
    }
    width_ = width;
    height_ = height;
    stride_ = stride;
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  header_ = BitmapInfoHeader{};
  header_.width = width;
  header_.height = -height;
  header_.sizeImage = static_cast<std::uint32_t>(pixels_.size());
  return true;
}

void CFrameImage::Free() {
  // Swapped with empty vectors: assigning {} would only clear them and keep their memory, and
  // a row table still pointing into it would go on reading stale pixels unnoticed.
  std::vector<std::uint8_t>().swap(pixels_);
  std::vector<std::uint8_t*>().swap(pixelRows_);
  std::vector<std::uint8_t>().swap(grey_);
  std::vector<std::uint8_t*>().swap(greyRows_);
  width_ = height_ = stride_ = 0;
  header_ = BitmapInfoHeader{};
}

void CFrameImage::ToGrey() {
  if (Empty()) return;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* px = Row(y);
    std::uint8_t* grey = GreyRow(y);
    for (int x = 0; x < width_; ++x, px += 3) grey[x] = kDivideBy3[px[0] + px[1] + px[2]];
  }
}

bool CFrameImage::CopyPixelsFrom(const CFrameImage& other) {
  if (other.width_ != width_ || other.height_ != height_) return false;
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
  for (int y = 0; y < height_; ++y) std::memcpy(Row(y), other.Row(y), rowBytes);
  return true;
}

}  // namespace korvan
