/*
 * Checks whether a capture buffer can hold a 24-bit frame of the given size, using 64-bit
 * arithmetic.
 */
#include "image/frame_buffer.h"

namespace korvan {

bool FrameBufferFits(const FrameBuffer& buffer, int width, int height) {
  if (buffer.pixels == nullptr || width <= 0 || height <= 0) return false;
  const std::int64_t row = std::int64_t{width} * 3;
  if (buffer.stride < row) return false;
  // The last row needs no padding: with stride 16, width 5 and height 2, 16 + 15 = 31 bytes are
  // needed.
  const std::int64_t needed = std::int64_t{buffer.stride} * (height - 1) + row;
  return static_cast<std::uint64_t>(needed) <= buffer.size;
}

}  // namespace korvan
