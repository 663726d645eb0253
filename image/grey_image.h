#pragma once
// An owned grey picture, rows top-down without padding: the reduced picture the motion detector
// looks at.
#include <cstdint>
#include <vector>

#include "image/grey_view.h"

namespace korvan {

class CGreyImage {
 public:
  // Zero-filled pixels for the new size; false (and an empty image) for a size that is not
  // positive or too large, or when memory runs out.
  bool Allocate(int width, int height);

  bool Empty() const { return pixels_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint8_t* Pixels() { return pixels_.data(); }
  std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
  GreyView View() const {
    return GreyView{pixels_.data(), width_, height_, static_cast<std::size_t>(width_)};
  }

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace korvan
