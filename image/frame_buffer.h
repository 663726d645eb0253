#pragma once
// A block of memory a frame source writes its pictures into.
#include <cstddef>
#include <cstdint>

namespace korvan {

// The pipeline's capture buffer: 24-bit blue-green-red pixels, rows top-down, `stride` bytes from
// one row to the next (3 * width padded to a multiple of 4 for the pipeline's frame images).
struct FrameBuffer {
  std::uint8_t* pixels = nullptr;
  std::size_t size = 0;  // bytes available at `pixels`
  int stride = 0;
};

// True when `buffer` can hold a frame of `width` x `height` pixels.
bool FrameBufferFits(const FrameBuffer& buffer, int width, int height);

}  // namespace korvan
