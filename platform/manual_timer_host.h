#pragma once
// A timer host for tests: time stands still until the test moves it with Advance, which fires
// the due timers in time order, as often as their periods fit, and runs posted work in between.
#include <deque>
#include <mutex>

#include "platform/timer_table.h"

namespace korvan {

class CManualTimerHost final : public ITimerHost {
 public:
  explicit CManualTimerHost(std::int64_t startMs = 0) : nowMs_(startMs) {}

  void SetTimer(int id, std::uint32_t intervalMs, Callback callback) override;
  bool KillTimer(int id) override;
  std::int64_t NowMs() const override { return nowMs_; }
  void Post(Callback work) override;

  // Moves time on by `ms` (negative counts as 0). Posted work runs first and again after every
  // timer callback; during a callback NowMs() is the time the timer was due.
  void Advance(std::int64_t ms);
  // Runs posted work, including work posted meanwhile, without moving time.
  void RunPosted();

  bool HasTimer(int id) const { return timers_.Has(id); }
  std::optional<std::uint32_t> TimerInterval(int id) const { return timers_.Interval(id); }
  std::size_t PendingPosts() const;

 private:
  std::int64_t nowMs_;
  CTimerTable timers_;
  mutable std::mutex postedMutex_;
  std::deque<Callback> posted_;
};

}  // namespace korvan
