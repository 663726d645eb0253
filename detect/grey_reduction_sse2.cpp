#include "detect/grey_reduction_sse2.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

#include "detect/grey_reduction.h"

namespace korvan {
namespace {

constexpr int kBlock = 16;  // kept pixels a vector step turns into grey

std::int32_t LoadWord(const std::uint8_t* p) {
  std::int32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Blue + green + red of four kept pixels, one in each 32-bit lane. Each lane is loaded as the four
// bytes from the pixel's blue on; the fourth byte is masked away.
__m128i ChannelSums(const std::uint8_t* src, std::size_t step) {
  const __m128i words =
      _mm_setr_epi32(LoadWord(src), LoadWord(src + step), LoadWord(src + 2 * step), LoadWord(src + 3 * step));
  const __m128i pixel = _mm_and_si128(words, _mm_set1_epi32(0x00FFFFFF));
  const __m128i blueRed = _mm_and_si128(pixel, _mm_set1_epi32(0x00FF00FF));  // 16-bit lanes: blue, red
  const __m128i green = _mm_srli_epi16(pixel, 8);                           // 16-bit lanes: green, 0
  return _mm_madd_epi16(_mm_add_epi16(blueRed, green), _mm_set1_epi16(1));
}

// Sums of at most 765 divided by 3 exactly: s / 3 == (s * 43691) >> 17 for every s below 98304.
__m128i DivideByThree(__m128i sums16) {
  return _mm_srli_epi16(_mm_mulhi_epu16(sums16, _mm_set1_epi16(static_cast<short>(43691))), 1);
}

void ReduceRow(const std::uint8_t* src, int width, int scale, int outWidth, std::uint8_t* dst) {
  const auto step = static_cast<std::size_t>(3 * scale);
  const auto rowBytes = static_cast<std::size_t>(width) * 3;
  int x = 0;
  // A block writes kBlock grey pixels, all of which must be kept ones (the last frame column
  // may be left out when the width is not a multiple of the scale), and reads four bytes from the
  // blue of its last pixel on, which must be inside the row's pixels. The rest of the row goes one
  // pixel at a time.
  for (; x + kBlock <= outWidth && static_cast<std::size_t>(x + kBlock - 1) * step + 4 <= rowBytes; x += kBlock) {
    const std::uint8_t* p = src + static_cast<std::size_t>(x) * step;
    const __m128i s0 = ChannelSums(p, step);
    const __m128i s1 = ChannelSums(p + 4 * step, step);
    const __m128i s2 = ChannelSums(p + 8 * step, step);
    const __m128i s3 = ChannelSums(p + 12 * step, step);
    const __m128i lo = DivideByThree(_mm_packs_epi32(s0, s1));
    const __m128i hi = DivideByThree(_mm_packs_epi32(s2, s3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
  }
  ReduceGreyRowScalar(src, scale, x, outWidth, dst);
}

}  // namespace

void ReduceToGreySse2(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                      std::uint8_t* grey, std::size_t greyStride) {
  if (bgr == nullptr || grey == nullptr || scale <= 0) return;
  const int outWidth = ReducedSize(width, scale);
  const int outHeight = ReducedSize(height, scale);
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* src = bgr + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * frameStride;
    ReduceRow(src, width, scale, outWidth, grey + static_cast<std::size_t>(y) * greyStride);
  }
}

}  // namespace korvan

#endif  // __SSE2__
