/*
 * Keeps one Entry per timer key in a map. Set and Kill change entries, NextDue scans them for the
 * earliest due time, and TakeDue picks the timer to run and moves it to its next period. A host
 * needs no other state to drive its timers.
 */
#include "platform/timer_table.h"

#include <algorithm>

namespace korvan {

void CTimerTable::Set(TimerKey key, std::uint32_t intervalMs, ITimerHost::Callback callback,
                      std::int64_t nowMs) {
  // operator[] reuses an existing entry, so a reset replaces interval, due time, order and
  // callback all at once.
  Entry& entry = timers_[key];
  // An interval of 0 becomes 1, so a timer is always due strictly after nowMs.
  entry.intervalMs = std::max<std::uint32_t>(intervalMs, 1);
  entry.dueMs = nowMs + entry.intervalMs;
  entry.order = nextOrder_++;
  // A fresh shared callback each time: a callback already handed out by TakeDue keeps the old one
  // alive while it runs.
  entry.callback = std::make_shared<const ITimerHost::Callback>(std::move(callback));
}

bool CTimerTable::Kill(TimerKey key) { return timers_.erase(key) != 0; }

std::optional<std::uint32_t> CTimerTable::Interval(TimerKey key) const {
  const auto it = timers_.find(key);
  if (it == timers_.end()) return std::nullopt;
  return it->second.intervalMs;
}

std::optional<std::int64_t> CTimerTable::NextDue() const {
  std::optional<std::int64_t> next;
  for (const auto& [key, entry] : timers_) {
    // A linear scan over every timer; with none it returns nullopt.
    if (!next || entry.dueMs < *next) next = entry.dueMs;
  }
  return next;
}

CTimerTable::CallbackPtr CTimerTable::TakeDue(std::int64_t limitMs, bool catchUp,
                                              std::int64_t& dueMs) {
  Entry* earliest = nullptr;
  for (auto& [key, entry] : timers_) {
    if (entry.dueMs > limitMs) continue;
    if (earliest == nullptr || entry.dueMs < earliest->dueMs ||
        (entry.dueMs == earliest->dueMs && entry.order < earliest->order)) {
      earliest = &entry;
    }
  }
  if (earliest == nullptr) return nullptr;
  dueMs = earliest->dueMs;
  // Example with interval 10, due 100 and limit 135: the timer becomes due at 110. With catchUp it
  // fires again at 110, 120 and 130 on later calls; without it 110 <= 135, so it moves to 145.
  earliest->dueMs += earliest->intervalMs;
  if (!catchUp && earliest->dueMs <= limitMs) earliest->dueMs = limitMs + earliest->intervalMs;
  // A new order number puts it behind other timers due at the same time, so timers with equal due
  // times take turns.
  earliest->order = nextOrder_++;
  return earliest->callback;
}

}  // namespace korvan
