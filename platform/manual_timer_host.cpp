/*
 * Keeps keyed timers in a timer table stamped from the manual clock, and posted work in a locked
 * queue that Advance and RunPosted drain.
 */
#include "platform/manual_timer_host.h"

#include <algorithm>

namespace korvan {

void CManualTimerHost::SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) {
  timers_.Set(key, intervalMs, std::move(callback), clock_.MonotonicMs());
}

bool CManualTimerHost::KillKeyedTimer(TimerKey key) { return timers_.Kill(key); }

void CManualTimerHost::Post(Callback work) {
  std::lock_guard lock(postedMutex_);
  posted_.push_back(std::move(work));
}

std::size_t CManualTimerHost::PendingPosts() const {
  std::lock_guard lock(postedMutex_);
  return posted_.size();
}

void CManualTimerHost::RunPosted() {
  for (;;) {
    Callback work;
    {
      std::lock_guard lock(postedMutex_);
      if (posted_.empty()) return;
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    if (work) work();
  }
}

void CManualTimerHost::Advance(std::int64_t ms) {
  // The target is fixed before anything runs, e.g. Advance(50) from 1000 ends at 1050 however many
  // timers fire.
  const std::int64_t target = clock_.MonotonicMs() + std::max<std::int64_t>(ms, 0);
  RunPosted();
  std::int64_t due = 0;
  while (auto callback = timers_.TakeDue(target, /*catchUp=*/true, due)) {
    clock_.SetMonotonic(due);
    (*callback)();
    RunPosted();
  }
  clock_.SetMonotonic(target);
}

}  // namespace korvan
