/*
 * Tracks one run's picture count and timing. Begin resets everything; Look compares the delivered
 * count with the last one seen and reports the first picture, a silence or a return. SilenceDueMs
 * tells the caller when to look again. Gaps run from the start of the run until the first picture
 * arrives, and from the last picture after that.
 */
#include "station/picture_watch.h"

#include <algorithm>

namespace korvan {

void CPictureWatch::Begin(std::int64_t nowMs, std::uint32_t expectedIntervalMs) {
  *this = CPictureWatch();
  beganMs_ = nowMs;
  expectedMs_ = expectedIntervalMs;
}

std::int64_t CPictureWatch::WaitingSince() const { return seen_ == 0 ? beganMs_ : lastPictureMs_; }

std::optional<std::int64_t> CPictureWatch::SilenceDueMs() const {
  if (silent_) return std::nullopt;
  return WaitingSince() + SilenceLimitMs();
}

CPictureWatch::Change CPictureWatch::Look(std::int64_t nowMs, std::int64_t pictures) {
  const std::int64_t waitingSince = WaitingSince();
  if (pictures > seen_) {
    const bool first = seen_ == 0;
    const bool wasSilent = silent_;
    previousGapMs_ = lastGapMs_;
    lastGapMs_ = nowMs - waitingSince;
    seen_ = pictures;
    lastPictureMs_ = nowMs;
    silent_ = false;
    if (first) return Change::kFirstPicture;
    return wasSilent ? Change::kBack : Change::kNone;
  }
  // silent_ blocks a second kSilent until a picture clears it.
  if (!silent_ && nowMs - waitingSince >= SilenceLimitMs()) {
    silent_ = true;
    return Change::kSilent;
  }
  return Change::kNone;
}

std::int64_t CPictureWatch::SilenceLimitMs() const {
  // Unknown gaps (-1) never lengthen the pace.
  const std::int64_t observed = std::min(lastGapMs_, previousGapMs_);
  const std::int64_t pace = std::max(expectedMs_, observed);
  return 2 * pace + kSilenceMarginMs;
}

}  // namespace korvan
