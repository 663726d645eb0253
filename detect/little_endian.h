/*
 * Writes and reads 32-bit unsigned and signed integers and 64-bit doubles as little-endian bytes,
 * one byte at a time through shifts. The result therefore does not depend on host byte order or
 * alignment, and the signed and double forms reuse the 32-bit pair.
 */
#pragma once
// Field-by-field little-endian encoding of the binary side files, independent of the host's
// byte order and alignment.
#include <bit>
#include <cstddef>
#include <cstdint>

namespace korvan::le {

inline void PutU32(std::uint8_t* out, std::uint32_t value) {
  // Byte i takes bits 8i to 8i+7, so 0x11223344 is written as 44 33 22 11.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint32_t GetU32(const std::uint8_t* in) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return value;
}

inline void PutI32(std::uint8_t* out, std::int32_t value) { PutU32(out, static_cast<std::uint32_t>(value)); }
inline std::int32_t GetI32(const std::uint8_t* in) { return static_cast<std::int32_t>(GetU32(in)); }

inline void PutF64(std::uint8_t* out, double value) {
  // The low word goes at out and the high word at out + 4, the order GetF64 reads them back.
  const auto bits = std::bit_cast<std::uint64_t>(value);
  PutU32(out, static_cast<std::uint32_t>(bits));
  PutU32(out + 4, static_cast<std::uint32_t>(bits >> 32));
}

inline double GetF64(const std::uint8_t* in) {
  const std::uint64_t bits = GetU32(in) | (static_cast<std::uint64_t>(GetU32(in + 4)) << 32);
  return std::bit_cast<double>(bits);
}

}  // namespace korvan::le
