/*
 * Row loops that apply the motion detector's per-pixel steps along one line of n pixels: summing
 * frame and background differences, the fast background update, and the frame memory update. Each
 * SSE2 loop handles sixteen bytes per pass with unaligned loads and stores. It leaves the last n
 * mod 16 columns to a scalar tail that calls the same per-pixel form, so results match the scalar
 * arithmetic for any n. The __restrict qualifiers require rows that do not overlap, and the
 * background and frame memory rows are updated in place.
 */
#pragma once
// Row loops of the motion detector. Each computes exactly the per-pixel forms of
// detector_arithmetic.h; with SSE2 (every x86-64) sixteen pixels at a time.
#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detect/detector_arithmetic.h"

namespace korvan::detector_kernels {

namespace arith = detector_arithmetic;

// Adds |f - m| to sumF and |f - b| to sumB, column by column.
template <typename Sum>
inline void AccumulateDifferences(const std::uint8_t* __restrict f, const std::uint8_t* __restrict m,
                                  const std::uint8_t* __restrict b, Sum* __restrict sumF, Sum* __restrict sumB, int n) {
  // Each difference is taken larger minus smaller, so it adds 0..255 to the column's total; f 10
  // against m 250 adds 240.
  for (int x = 0; x < n; ++x) {
    sumF[x] = static_cast<Sum>(sumF[x] + (f[x] > m[x] ? f[x] - m[x] : m[x] - f[x]));
    sumB[x] = static_cast<Sum>(sumB[x] + (f[x] > b[x] ? f[x] - b[x] : b[x] - f[x]));
  }
}

#if defined(__SSE2__)
namespace sse2 {

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
// Saturating subtraction clamps the negative direction to zero, so one term is zero and the OR is
// |a - b|: a 10, b 250 gives 0 | 240 = 240.
inline __m128i AbsDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }

// Zero-extends the low eight bytes into sum[0..7] and the high eight into sum[8..15], with
// wrapping 16-bit adds.
inline void AddWidened(std::uint16_t* sum, __m128i bytes) {
  const __m128i zero = _mm_setzero_si128();
  Store(sum, _mm_add_epi16(Load(sum), _mm_unpacklo_epi8(bytes, zero)));
  Store(sum + 8, _mm_add_epi16(Load(sum + 8), _mm_unpackhi_epi8(bytes, zero)));
}

}  // namespace sse2

// Replaces the generic loop for 16-bit sums when SSE2 is present; the wrapping 16-bit adds agree
// with the generic form's cast back to uint16_t.
template <>
inline void AccumulateDifferences<std::uint16_t>(const std::uint8_t* __restrict f, const std::uint8_t* __restrict m,
                                                 const std::uint8_t* __restrict b, std::uint16_t* __restrict sumF,
                                                 std::uint16_t* __restrict sumB, int n) {
  int x = 0;
  // Loads f once per pass and compares it with both m and b.
  for (; x + 16 <= n; x += 16) {
    const __m128i fv = sse2::Load(f + x);
    sse2::AddWidened(sumF + x, sse2::AbsDiff(fv, sse2::Load(m + x)));
    sse2::AddWidened(sumB + x, sse2::AbsDiff(fv, sse2::Load(b + x)));
  }
  // Handles the scalar tail; n 100 leaves columns 96..99 here.
  for (; x < n; ++x) {
    sumF[x] = static_cast<std::uint16_t>(sumF[x] + (f[x] > m[x] ? f[x] - m[x] : m[x] - f[x]));
    sumB[x] = static_cast<std::uint16_t>(sumB[x] + (f[x] > b[x] ? f[x] - b[x] : b[x] - f[x]));
  }
}
#endif

// Background step of arith::FastBackgroundStep over a row, with each column's k and reciprocal.
inline void FastBackgroundRow(const std::uint8_t* __restrict f, std::uint8_t* __restrict b,
                              const std::int16_t* __restrict k, const float* __restrict reciprocal, int n) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // Each pass splits sixteen pixels into two halves of eight 16-bit lanes, then each half into two
  // quarters of four 32-bit lanes, because the float multiply works on four lanes.
  for (; x + 16 <= n; x += 16) {
    const __m128i fv = sse2::Load(f + x);
    const __m128i bv = sse2::Load(b + x);
    __m128i result[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i f16 = half == 0 ? _mm_unpacklo_epi8(fv, zero) : _mm_unpackhi_epi8(fv, zero);
      const __m128i b16 = half == 0 ? _mm_unpacklo_epi8(bv, zero) : _mm_unpackhi_epi8(bv, zero);
      // 2 (f - b) + k lies within -510 .. kFastBackgroundLimit + 510, inside 16 bits.
      const __m128i diff = _mm_sub_epi16(f16, b16);
      // Reads k as eight 16-bit values per half; a column with k 0 and reciprocal 0 adds nothing
      // to b, as in the scalar form.
      const __m128i numerator = _mm_add_epi16(_mm_add_epi16(diff, diff), sse2::Load(k + x + 8 * half));
      __m128i out[2];
      for (int quarter = 0; quarter < 2; ++quarter) {
        // Sign-extend four 16-bit numerators and zero-extend four backgrounds to 32 bits.
        const __m128i n32 = quarter == 0 ? _mm_srai_epi32(_mm_unpacklo_epi16(numerator, numerator), 16)
                                         : _mm_srai_epi32(_mm_unpackhi_epi16(numerator, numerator), 16);
        const __m128i b32 = quarter == 0 ? _mm_unpacklo_epi16(b16, zero) : _mm_unpackhi_epi16(b16, zero);
        // Reads reciprocal as one float per column, so a quarter starts at x + 8 half + 4 quarter.
        const __m128 r = _mm_loadu_ps(reciprocal + x + 8 * half + 4 * quarter);
        const __m128 value = _mm_add_ps(_mm_cvtepi32_ps(b32), _mm_mul_ps(_mm_cvtepi32_ps(n32), r));
        // Truncates toward zero like the scalar static_cast<int>, which keeps both paths equal.
        out[quarter] = _mm_cvttps_epi32(value);
      }
      // A signed pack and then an unsigned pack narrow the four 32-bit quarters back to sixteen
      // bytes in pixel order.
      result[half] = _mm_packs_epi32(out[0], out[1]);
    }
    sse2::Store(b + x, _mm_packus_epi16(result[0], result[1]));
  }
#endif
  // Tail columns, and every column without SSE2, go through the scalar fast step.
  for (; x < n; ++x) b[x] = arith::FastBackgroundStep(k[x], reciprocal[x], f[x], b[x]);
}

// Frame memory step m <- (f + m w) / (w + 1) over a row.
inline void FrameMemoryRow(const std::uint8_t* __restrict f, std::uint8_t* __restrict m, int weight, int n) {
  // Handles weight 0 apart because its divisor has multiplier 0; the memory simply becomes the
  // frame.
  if (weight == 0) {
    std::copy_n(f, n, m);
    return;
  }
  // Weights at the limit or above use exact integer division, since the multiply-high rounding
  // bound holds only for smaller divisors.
  if (weight >= arith::kFastFrameMemoryLimit) {
    for (int x = 0; x < n; ++x) m[x] = arith::FrameMemoryStep(weight, f[x], m[x]);
    return;
  }
  // Computes the divisor once per row. For weight 2: d 3, shift 1, multiplier ceil(131072 / 3) =
  // 43691; then n 9 gives (9 * 43691) >> 16 = 6, and 6 >> 1 = 3.
  const arith::FrameMemoryDivisor divisor = arith::MakeFrameMemoryDivisor(weight);
  int x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // mullo keeps the low 16 bits of m w, which is the whole product below the limit: at most 255 *
  // 127 = 32385.
  const __m128i w = _mm_set1_epi16(static_cast<short>(weight));
  // Stores the multiplier through short, but mulhi_epu16 reads the lanes as unsigned, so values
  // above 32767 keep their meaning.
  const __m128i multiplier = _mm_set1_epi16(static_cast<short>(divisor.multiplier));
  // _mm_srl_epi16 takes its count from the low bits of a vector, so the scalar shift is moved into
  // one.
  const __m128i shift = _mm_cvtsi32_si128(divisor.shift);
  for (; x + 16 <= n; x += 16) {
    const __m128i fv = sse2::Load(f + x);
    const __m128i mv = sse2::Load(m + x);
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(fv, zero), _mm_mullo_epi16(_mm_unpacklo_epi8(mv, zero), w));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(fv, zero), _mm_mullo_epi16(_mm_unpackhi_epi8(mv, zero), w));
    const __m128i qlo = _mm_srl_epi16(_mm_mulhi_epu16(lo, multiplier), shift);
    const __m128i qhi = _mm_srl_epi16(_mm_mulhi_epu16(hi, multiplier), shift);
    // Quotients never exceed 255, so the unsigned pack only narrows them.
    sse2::Store(m + x, _mm_packus_epi16(qlo, qhi));
  }
#endif
  for (; x < n; ++x) m[x] = arith::FastFrameMemoryStep(weight, divisor, f[x], m[x]);
}

}  // namespace korvan::detector_kernels
