#pragma once
// Borrowed 24-bit blue-green-red pixels: rows top-down, `stride` bytes from one row to the next
// (padded frames and unpadded rows alike). The owner keeps the pixels alive while a view is used.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace korvan {

template <typename Byte>
struct BasicBgrView {
  Byte* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  Byte* Row(int y) const {
    return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }

  // Writable pixels may always be read.
  operator BasicBgrView<const Byte>() const
    requires(!std::is_const_v<Byte>)
  {
    return {pixels, width, height, stride};
  }
};

using BgrView = BasicBgrView<std::uint8_t>;
using ConstBgrView = BasicBgrView<const std::uint8_t>;

// Bytes of one 24-bit row padded to a multiple of 4.
inline int PaddedBgrStride(int width) { return (width * 3 + 3) & ~3; }

}  // namespace korvan
