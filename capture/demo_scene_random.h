#pragma once
// Deterministic pseudo-random numbers for the demo scene: the same seed always paints the same
// room and the same sensor noise, on every build.
#include <cstdint>

namespace korvan {

// Mixes the bits of `value` thoroughly (the finaliser of a 64-bit hash).
inline std::uint64_t DemoMix(std::uint64_t value) {
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

// A number in [0, 1) from any combination of keys.
inline float DemoUnit(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  const std::uint64_t h = DemoMix(DemoMix(DemoMix(a) ^ b) ^ c);
  return static_cast<float>(h >> 40) / static_cast<float>(1ULL << 24);
}

// A fast sequence for per-pixel noise.
class CDemoRandom {
 public:
  explicit CDemoRandom(std::uint64_t seed) : state_(DemoMix(seed) | 1U) {}
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  std::uint64_t state_;
};

}  // namespace korvan
