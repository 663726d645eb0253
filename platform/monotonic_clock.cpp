/*
 * Reads std::chrono::steady_clock and truncates its count since epoch to whole milliseconds.
 */
#include "platform/monotonic_clock.h"

#include <chrono>

namespace korvan {

std::int64_t MonotonicMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace korvan
