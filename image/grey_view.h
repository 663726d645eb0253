#pragma once
// Borrowed 8-bit grey pixels, as the motion detector and the mask editor read them: rows
// top-down, `stride` bytes from one row to the next.
#include <cstddef>
#include <cstdint>

namespace korvan {

struct GreyView {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;

  const std::uint8_t* Row(int y) const { return pixels + static_cast<std::size_t>(y) * stride; }
  bool Empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

}  // namespace korvan
