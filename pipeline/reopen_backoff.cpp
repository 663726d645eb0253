/*
 * Each failure schedules a try one pause ahead, then doubles the pause up to its cap.
 */
#include "pipeline/reopen_backoff.h"

#include <algorithm>

namespace korvan {

void CReopenBackoff::Failed(std::int64_t nowMs) {
  dueMs_ = nowMs + nextPauseMs_;
  nextPauseMs_ = std::min(nextPauseMs_ * 2, kLongestPauseMs);
}

}  // namespace korvan
