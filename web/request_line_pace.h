#pragma once
// How long a client may take over its request line. A whole line normally arrives in one
// piece; a client that sends nothing, or a byte now and then, would otherwise hold its
// connection (and with many connections every place of the server) for the whole time-out.
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace korvan {

struct RequestLineLimits {
  // The longest time for the whole line, however fast the client sends.
  std::int64_t limitMs = 30000;
  // The time for the first bytes; each byte received adds 1000 / minBytesPerSecond ms to it.
  std::int64_t graceMs = 10000;
  int minBytesPerSecond = 100;
};

class CRequestLinePace {
 public:
  // Starts the time at the clock's present moment.
  CRequestLinePace(const IClock& clock, const RequestLineLimits& limits);

  void Received(std::size_t bytes);
  // The moment (the clock's monotonic milliseconds) by which more must have arrived.
  std::int64_t DeadlineMs() const;
  bool Expired() const { return clock_.MonotonicMs() >= DeadlineMs(); }

 private:
  const IClock& clock_;
  const RequestLineLimits limits_;
  const std::int64_t startMs_;
  std::int64_t received_ = 0;
};

}  // namespace korvan
