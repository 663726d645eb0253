#include "detect/grey_reduction.h"

namespace korvan {

int DetectionScale(int frameWidth, bool smallImage) {
  if (!smallImage || frameWidth < 320) return 1;
  return frameWidth < 640 ? 2 : 4;
}

void ReduceToGrey(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                  std::uint8_t* grey, std::size_t greyStride) {
  if (bgr == nullptr || grey == nullptr || scale <= 0) return;
  const int outWidth = ReducedSize(width, scale);
  const int outHeight = ReducedSize(height, scale);
  const auto step = static_cast<std::size_t>(3 * scale);
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* src = bgr + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * frameStride;
    std::uint8_t* dst = grey + static_cast<std::size_t>(y) * greyStride;
    for (int x = 0; x < outWidth; ++x, src += step) {
      dst[x] = static_cast<std::uint8_t>((src[0] + src[1] + src[2]) / 3);
    }
  }
}

}  // namespace korvan
