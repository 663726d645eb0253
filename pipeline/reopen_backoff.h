#pragma once
// When to try a lost capture device again: the first try one second after the loss, and each
// failed try doubles the pause up to half a minute, so a camera that is away for long costs
// nothing while one that was only unplugged for a moment is back at once. It reads no clock of
// its own: the capture thread tells it the time.
#include <cstdint>
#include <limits>

namespace korvan {

class CReopenBackoff {
 public:
  static constexpr std::int64_t kFirstPauseMs = 1000;
  static constexpr std::int64_t kLongestPauseMs = 30000;

  // The device was lost, or a try to start it again failed, at `nowMs`: the next try is due one
  // pause later, and the pause after that is twice as long (at most the longest).
  void Failed(std::int64_t nowMs);
  // The device delivers again: a later loss begins with the first pause.
  void Recovered() { nextPauseMs_ = kFirstPauseMs; }

  // True when a try may be made now (also before any failure).
  bool Due(std::int64_t nowMs) const { return nowMs >= dueMs_; }
  // Milliseconds until the next try is due, 0 when it is due.
  std::int64_t RemainingMs(std::int64_t nowMs) const { return Due(nowMs) ? 0 : dueMs_ - nowMs; }
  // The pause the next failure will bring.
  std::int64_t NextPauseMs() const { return nextPauseMs_; }

 private:
  std::int64_t dueMs_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t nextPauseMs_ = kFirstPauseMs;
};

}  // namespace korvan
