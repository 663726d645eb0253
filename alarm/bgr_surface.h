#pragma once
// Writable 24-bit blue-green-red pixels that stamping draws into: rows top-down, `stride` bytes
// apart (padded frames and the unpadded rows of the pre-alarm ring alike).
#include <cstddef>
#include <cstdint>

namespace korvan {

struct BgrSurface {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;

  std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace korvan
