/*
 * Computes a request-line deadline that grows with the bytes received but never passes a fixed
 * limit from the start.
 */
#include "web/request_line_pace.h"

#include <algorithm>

namespace korvan {

CRequestLinePace::CRequestLinePace(const IClock& clock, const RequestLineLimits& limits)
    : clock_(clock), limits_(limits), startMs_(clock.MonotonicMs()) {}

void CRequestLinePace::Received(std::size_t bytes) { received_ += static_cast<std::int64_t>(bytes); }

std::int64_t CRequestLinePace::DeadlineMs() const {
  const std::int64_t rate = std::max(limits_.minBytesPerSecond, 1);
  // With graceMs 10000 and 100 bytes/s, 50 bytes give 10000 + 500 = 10500 ms after the start; a
  // rate below 1 counts as 1, and negative times count as 0.
  const std::int64_t earned = std::max<std::int64_t>(limits_.graceMs, 0) + received_ * 1000 / rate;
  return startMs_ + std::min(earned, std::max<std::int64_t>(limits_.limitMs, 0));
}

}  // namespace korvan
