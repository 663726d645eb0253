#pragma once
// Pictures and outside checks shared by the video log tests.
#include <cstdint>
#include <string>

#include "image/frame_image.h"

namespace korvan::test {

// A picture whose every pixel tells its position and `seed`, so frames can be told apart.
inline void PaintFrame(CFrameImage& image, int width, int height, int seed) {
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 7 + seed * 40);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 5 + seed * 20);
      row[3 * x + 2] = static_cast<std::uint8_t>(seed * 60 + (x + y) / 4);
    }
  }
}

struct ProbeResult {
  bool ran = false;
  int frames = -1;
  int width = 0;
  int height = 0;
  std::string rate;  // "5/1"
  std::string output;
};

// What ffprobe makes of the first video stream of `path`, every frame decoded and counted.
ProbeResult ProbeAvi(const std::string& path);

}  // namespace korvan::test
