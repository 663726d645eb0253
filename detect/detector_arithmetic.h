#pragma once
// Per-pixel arithmetic of the motion detector. The reference forms are the rules in doubles and
// integers; the fast forms give the same result for every input they are used for, with single
// precision multiplies that vectorise well instead of a double division per pixel.
#include <cstdint>

namespace korvan::detector_arithmetic {

// Background step of a block with weight a = 1 / k, k = backgroundAdaptation * dF + 1:
// b <- trunc((a f + (b + 0.5)) / (a + 1)).
inline std::uint8_t BackgroundStep(double a, std::uint8_t f, std::uint8_t b) {
  return static_cast<std::uint8_t>(static_cast<int>((a * f + (b + 0.5)) / (a + 1.0)));
}

// The exact value of that quotient is b + (2 (f - b) + k) / (2k + 2). For odd k the numerator is
// odd and the denominator even, so the value is never an integer and lies at least 1 / (2k + 2)
// from one; the double evaluation is within 2e-13 of it and the float evaluation below within
// 4e-5 (for k below the limit), so both truncate to the same integer. Even k can give exact
// integers, where rounding decides, and large k leaves too little room: those keep the double
// form.
inline constexpr int kFastBackgroundLimit = 10000;
static_assert(2 * 255 + kFastBackgroundLimit < 32768, "the numerator must fit 16 bits");

inline bool HasFastBackgroundStep(double k) {
  if (!(k >= 1.0 && k < kFastBackgroundLimit)) return false;
  const auto whole = static_cast<int>(k);
  return whole == k && whole % 2 == 1;
}

inline float FastBackgroundReciprocal(int k) { return 1.0f / static_cast<float>(2 * k + 2); }

// With k = 0 and reciprocal = 0 the pixel stays as it is.
inline std::uint8_t FastBackgroundStep(int k, float reciprocal, std::uint8_t f, std::uint8_t b) {
  const int numerator = 2 * (f - b) + k;
  return static_cast<std::uint8_t>(
      static_cast<int>(static_cast<float>(b) + static_cast<float>(numerator) * reciprocal));
}

// Frame memory step: m <- (f + m w) / (w + 1), truncated.
inline std::uint8_t FrameMemoryStep(int weight, std::uint8_t f, std::uint8_t m) {
  return static_cast<std::uint8_t>((f + m * weight) / (weight + 1));
}

// For weights below the limit, n = f + m w fits 16 bits and n / (w + 1) is a 16-bit multiply-high
// by a rounded-up reciprocal and a shift: with d = w + 1, s the smallest shift such that
// d <= 2^(s + 1) and M = ceil(2^(16 + s) / d) < 2^16, the product overshoots n / d by less than
// n / 2^(16 + s) <= 255 d / 2^(16 + s) < 1 / d, which never reaches the next integer.
inline constexpr int kFastFrameMemoryLimit = 128;

struct FrameMemoryDivisor {
  std::uint16_t multiplier = 0;
  int shift = 0;
};

inline FrameMemoryDivisor MakeFrameMemoryDivisor(int weight) {
  const auto d = static_cast<std::uint32_t>(weight + 1);
  int shift = 0;
  while ((2u << shift) < d) ++shift;
  const std::uint32_t one = 1u << (16 + shift);
  // Weight 0 (d = 1) keeps the frame: 65535 * f >> 16 would lose one, so it is handled apart.
  const std::uint32_t multiplier = d == 1 ? 0 : (one + d - 1) / d;
  return {static_cast<std::uint16_t>(multiplier), shift};
}

inline std::uint8_t FastFrameMemoryStep(int weight, FrameMemoryDivisor divisor, std::uint8_t f, std::uint8_t m) {
  const auto n = static_cast<std::uint16_t>(f + m * weight);
  const auto high = static_cast<std::uint16_t>((static_cast<std::uint32_t>(n) * divisor.multiplier) >> 16);
  return static_cast<std::uint8_t>(high >> divisor.shift);
}

}  // namespace korvan::detector_arithmetic
