#pragma once
#include <cstdint>

namespace korvan {

// Milliseconds of a clock that never jumps with wall-clock changes; for intervals only.
std::int64_t MonotonicMs();

}  // namespace korvan
