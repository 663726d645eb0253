#pragma once
// The bookkeeping shared by the timer hosts that run timers themselves: which timers run, when
// each is due next and in which order due timers fire. Not thread-safe; its host's thread owns it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/timer_host.h"

namespace korvan {

class CTimerTable {
 public:
  using CallbackPtr = std::shared_ptr<const ITimerHost::Callback>;

  // Starts or restarts timer `key`, first due at `nowMs` + interval.
  void Set(TimerKey key, std::uint32_t intervalMs, ITimerHost::Callback callback, std::int64_t nowMs);
  bool Kill(TimerKey key);
  bool Has(TimerKey key) const { return timers_.count(key) != 0; }
  std::optional<std::uint32_t> Interval(TimerKey key) const;
  // Earliest due time of any timer.
  std::optional<std::int64_t> NextDue() const;

  // Takes the earliest timer due at or before `limitMs` (among equal due times the one scheduled
  // first) and schedules its next period before it runs, so that its callback may kill or reset
  // it. With `catchUp` every missed period fires in turn; without it missed periods collapse into
  // one and the next falls a whole interval after `limitMs`. Returns the callback to call (kept
  // alive even if the timer is killed meanwhile) and its due time, or nullptr when none is due.
  CallbackPtr TakeDue(std::int64_t limitMs, bool catchUp, std::int64_t& dueMs);

 private:
  struct Entry {
    std::uint32_t intervalMs = 1;
    std::int64_t dueMs = 0;
    std::uint64_t order = 0;  // ties between equal due times go to the lower number
    CallbackPtr callback;
  };
  std::map<TimerKey, Entry> timers_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace korvan
