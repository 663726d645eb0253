#pragma once
// Pictures for the scripted device in which the motion detector finds what a camera would show:
// a textured room (its light test needs a background that is not black) and, when asked, an
// intruder over the middle blocks of a 64 x 48 picture.
#include <cstdint>
#include <cstring>

#include "station/scripted_device.h"

namespace korvan::test {

inline std::uint8_t RoomTexture(int x, int y) { return static_cast<std::uint8_t>(40 + (x * 7 + y * 13) % 81); }

// The intruder is a high-contrast checkerboard; an odd `step` flips it, so that an intruder who
// stays in place still moves from one picture to the next.
inline CScriptedDevice::Painter RoomScene(bool intruder, int step = 0) {
  return [intruder, step](std::uint8_t* pixels, int width, int height, int stride) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = intruder && x >= 16 && x < 48 && y >= 8 && y < 40;
        const std::uint8_t value = inside ? ((x + y + step) % 2 == 0 ? 20 : 230) : RoomTexture(x, y);
        std::memset(pixels + y * stride + x * 3, value, 3);
      }
    }
  };
}

}  // namespace korvan::test
