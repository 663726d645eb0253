#pragma once
// A timer host for tests: time stands still until the test moves it with Advance, which fires
// the due timers in time order, as often as their periods fit, and runs posted work in between.
// Its clock is a manual clock that Advance moves, monotonic and wall time alike; hand it to the
// parts under test so that one set time holds for all of them.
#include <deque>
#include <mutex>

#include "platform/timer_table.h"

namespace korvan {

class CManualTimerHost final : public CTimerHostBase {
 public:
  explicit CManualTimerHost(std::int64_t startMs = 0) : clock_(startMs) {}

  void SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) override;
  bool KillKeyedTimer(TimerKey key) override;
  const IClock& Clock() const override { return clock_; }
  // The same clock, to set its wall time.
  CManualClock& ManualClock() { return clock_; }
  void Post(Callback work) override;

  // Moves time on by `ms` (negative counts as 0). Posted work runs first and again after every
  // timer callback; during a callback the clock stands at the time the timer was due.
  void Advance(std::int64_t ms);
  // Runs posted work, including work posted meanwhile, without moving time.
  void RunPosted();

  // Timers of the host's own namespace, and of the namespace `scope`.
  bool HasTimer(int id) const { return timers_.Has({kHostScope, id}); }
  bool HasTimer(std::string_view scope, int id) { return timers_.Has(KeyOf(scope, id)); }
  std::optional<std::uint32_t> TimerInterval(int id) const { return timers_.Interval({kHostScope, id}); }
  // When the next timer of any namespace is due, on the host's clock; none while no timer runs.
  std::optional<std::int64_t> NextDueMs() const { return timers_.NextDue(); }
  std::size_t PendingPosts() const;

 private:
  CManualClock clock_;
  CTimerTable timers_;
  mutable std::mutex postedMutex_;
  std::deque<Callback> posted_;
};

}  // namespace korvan
