#pragma once
// The vector paths of the grey reduction (grey_reduction.h), byte for byte the scalar results.
#include <cstddef>
#include <cstdint>

namespace korvan {

// Grey of the kept pixels fromX .. toX-1 of one frame row, one pixel at a time; the vector path
// finishes each row's tail with it.
void ReduceGreyRowScalar(const std::uint8_t* src, int scale, int fromX, int toX, std::uint8_t* dst);

#if defined(__SSE2__)
void ReduceToGreySse2(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                      std::uint8_t* grey, std::size_t greyStride);
#endif

}  // namespace korvan
