#pragma once
// The DES block cipher (FIPS 46-3) on one 64-bit block. Bit 1 of the standard's tables is the
// most significant bit of each value, so a block written as 16 hexadecimal digits, high nibble
// first, is simply that digit string read as a number.
#include <array>
#include <cstdint>

namespace korvan {

class CDesBlock {
 public:
  // Computes the 16 round keys from a 64-bit key; its 8 parity bits are dropped by the key
  // schedule, as in every DES implementation.
  explicit CDesBlock(std::uint64_t key);

  std::uint64_t Encrypt(std::uint64_t block) const;
  std::uint64_t Decrypt(std::uint64_t block) const;

 private:
  std::uint64_t Crypt(std::uint64_t block, bool decrypt) const;

  std::array<std::uint64_t, 16> roundKeys_{};  // 48 bits each
};

}  // namespace korvan
