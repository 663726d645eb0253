/*
 * Checks each row kernel against the scalar arithmetic it must reproduce exactly. The fast
 * background step is compared with the double step for odd weights, and a zero weight must change
 * nothing. The frame-memory blend must equal integer division for weights 0 to 300. Difference
 * accumulation must give the same sums in 16-bit and 32-bit columns. Every test runs over
 * AllPairs, so every byte combination is covered, and the odd length also covers any remainder
 * after the vector part.
 */
#include "detect/detector_kernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

namespace arith = detector_arithmetic;
namespace kernels = detector_kernels;

// Every (f, b) pair once, laid out as one row, with an odd length so the scalar tail runs too.
struct AllPairs {
  // 256 × 256 = 65536 pairs, plus one extra pair, gives an odd length of 65537.
  AllPairs() {
    for (int f = 0; f < 256; ++f) {
      for (int b = 0; b < 256; ++b) {
        first.push_back(static_cast<std::uint8_t>(f));
        second.push_back(static_cast<std::uint8_t>(b));
      }
    }
    first.push_back(200);
    second.push_back(3);
  }
  int Size() const { return static_cast<int>(first.size()); }
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
};

// The double step for the block weights that the detector meets: k = adaptation * dF + 1.
std::vector<int> OddKs() {
  std::vector<int> ks;
  for (int k = 1; k < 400; k += 2) ks.push_back(k);
  // This covers the 150 odd weights just below the limit.
  for (int k = arith::kFastBackgroundLimit - 301; k < arith::kFastBackgroundLimit; k += 2) ks.push_back(k);
  for (int dF = 0; dF < 256; ++dF) {
    // These are the weights adaptations 6 and 7 give for each dF: all of 6*dF+1 are odd, while
    // 7*dF+1 is odd only for even dF.
    if ((6 * dF + 1) % 2 == 1) ks.push_back(6 * dF + 1);
    if ((7 * dF + 1) % 2 == 1) ks.push_back(7 * dF + 1);
  }
  return ks;
}

TEST(DetectorKernelsTest, FastBackgroundStepEqualsTheDoubleStepForOddWeights) {
  const AllPairs pairs;
  const int n = pairs.Size();
  for (int k : OddKs()) {
    ASSERT_TRUE(arith::HasFastBackgroundStep(k)) << k;
    // The reference divides in double by way of 1/k; the kernel gets k per pixel as int16 and the
    // float from FastBackgroundReciprocal.
    const double a = 1.0 / static_cast<double>(k);
    const std::vector<std::int16_t> ks(static_cast<std::size_t>(n), static_cast<std::int16_t>(k));
    const std::vector<float> rs(static_cast<std::size_t>(n), arith::FastBackgroundReciprocal(k));
    // The kernel updates the background in place, so each weight starts from a fresh copy.
    std::vector<std::uint8_t> background = pairs.second;
    kernels::FastBackgroundRow(pairs.first.data(), background.data(), ks.data(), rs.data(), n);
    for (int x = 0; x < n; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      // ASSERT stops at the first mismatch instead of reporting thousands of them.
      ASSERT_EQ(background[ux], arith::BackgroundStep(a, pairs.first[ux], pairs.second[ux]))
          << "k " << k << " f " << int{pairs.first[ux]} << " b " << int{pairs.second[ux]};
    }
  }
}

TEST(DetectorKernelsTest, OnlyOddWeightsBelowTheLimitTakeTheFastStep) {
  EXPECT_TRUE(arith::HasFastBackgroundStep(1.0));
  EXPECT_TRUE(arith::HasFastBackgroundStep(13.0));
  EXPECT_FALSE(arith::HasFastBackgroundStep(8.0));  // even: exact integers can occur
  EXPECT_FALSE(arith::HasFastBackgroundStep(arith::kFastBackgroundLimit + 1.0));
  // A zero weight has no fast step.
  EXPECT_FALSE(arith::HasFastBackgroundStep(0.0));
  // With even k the exact quotient can be an integer, and the double form may land just below
  // it: k = 6, f = 0, b = 17 is exactly 15 but evaluates to 14.999999999999998.
  EXPECT_EQ(arith::BackgroundStep(1.0 / 6.0, 0, 17), 14);
}

TEST(DetectorKernelsTest, ZeroWeightLeavesTheBackground) {
  const AllPairs pairs;
  const int n = pairs.Size();
  // A weight of 0 with a reciprocal of 0 must leave every background byte unchanged.
  const std::vector<std::int16_t> ks(static_cast<std::size_t>(n), 0);
  const std::vector<float> rs(static_cast<std::size_t>(n), 0.0f);
  std::vector<std::uint8_t> background = pairs.second;
  kernels::FastBackgroundRow(pairs.first.data(), background.data(), ks.data(), rs.data(), n);
  EXPECT_EQ(background, pairs.second);
}

TEST(DetectorKernelsTest, FrameMemoryRowEqualsIntegerDivisionForEveryWeight) {
  const AllPairs pairs;
  const int n = pairs.Size();
  // Weight 0 makes the memory equal the frame.
  for (int weight = 0; weight <= 300; ++weight) {
    std::vector<std::uint8_t> memory = pairs.second;
    kernels::FrameMemoryRow(pairs.first.data(), memory.data(), weight, n);
    for (int x = 0; x < n; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      // Example: f 200, m 3 and weight 1 give (200 + 3) / 2 = 101, truncated.
      ASSERT_EQ(memory[ux], (pairs.first[ux] + pairs.second[ux] * weight) / (weight + 1))
          << "w " << weight << " f " << int{pairs.first[ux]} << " m " << int{pairs.second[ux]};
    }
  }
}

TEST(DetectorKernelsTest, DifferenceSumsAddAbsoluteDifferencesPerColumn) {
  const AllPairs pairs;
  const int n = pairs.Size();
  // The reversed row gives the second sum a row that differs from both inputs.
  std::vector<std::uint8_t> reversed(pairs.first.rbegin(), pairs.first.rend());
  // Starting the F sums at 7 shows the kernel adds to them rather than overwriting them; 7 + 255
  // still fits in 16 bits.
  std::vector<std::uint16_t> narrowF(static_cast<std::size_t>(n), 7);
  std::vector<std::uint16_t> narrowB(static_cast<std::size_t>(n), 0);
  std::vector<std::uint32_t> wideF(static_cast<std::size_t>(n), 7);
  std::vector<std::uint32_t> wideB(static_cast<std::size_t>(n), 0);
  kernels::AccumulateDifferences(pairs.first.data(), pairs.second.data(), reversed.data(), narrowF.data(),
                                 narrowB.data(), n);
  kernels::AccumulateDifferences(pairs.first.data(), pairs.second.data(), reversed.data(), wideF.data(), wideB.data(),
                                 n);
  for (int x = 0; x < n; ++x) {
    const auto ux = static_cast<std::size_t>(x);
    const int f = pairs.first[ux];
    ASSERT_EQ(narrowF[ux], 7 + std::abs(f - pairs.second[ux]));
    ASSERT_EQ(narrowB[ux], std::abs(f - reversed[ux]));
    // The 32-bit overload must give the same sums as the 16-bit one.
    ASSERT_EQ(wideF[ux], narrowF[ux]);
    ASSERT_EQ(wideB[ux], narrowB[ux]);
  }
}

}  // namespace
}  // namespace korvan
