/*
 * Picks the sensitivity profile for the current time of day. Each of four windows has a start
 * minute, a stop minute and a profile index. Unless forced, checks run at most every
 * kProfileCheckIntervalMs, and the first enabled window that contains the local minute supplies
 * the profile. The profile list is rebuilt from the built-ins plus a file, and an out-of-range
 * index falls back to the first profile.
 */
#include "detect/profile_schedule.h"


namespace korvan {
namespace {

std::array<DetectionWindow, kDetectionWindowCount> DefaultWindows() {
  std::array<DetectionWindow, kDetectionWindowCount> w{};
  for (int i = 0; i < kDetectionWindowCount; ++i) {
    // Defaults: only window 0 is enabled, covering 0:00 through 23:59. Windows 1-3 hold 6:00-18:00
    // but stay off. All four name profile index 2.
    w[i].enabled = i == 0;
    w[i].profileIndex = 2;
    w[i].start = i == 0 ? TimeOfDay{0, 0} : TimeOfDay{6, 0};
    w[i].stop = i == 0 ? TimeOfDay{23, 59} : TimeOfDay{18, 0};
  }
  return w;
}

}  // namespace

CProfileSchedule::CProfileSchedule(const IClock& clock)
    : windows(DefaultWindows()), clock_(&clock), profiles_(BuiltInProfiles()) {}

ProfileFileReadResult CProfileSchedule::RebuildProfiles(const std::string& profileFilePath,
                                                        const ProfileNameTranslator& translate) {
  // The built-ins are reinstated first, so records read from an earlier file do not pile up. The
  // file is then read into that same list.
  profiles_ = BuiltInProfiles(translate);
  return ReadProfileFile(profileFilePath, profiles_);
}

const SensitivityProfile* CProfileSchedule::ProfileAt(int index) const {
  if (profiles_.empty()) return nullptr;
  // An index beyond the list, negative, or wider than the stored two digits means the first
  // profile.
  if (index < 0 || index > kMaxProfileIndex || static_cast<std::size_t>(index) >= profiles_.size()) {
    return &profiles_.front();
  }
  return &profiles_[static_cast<std::size_t>(index)];
}

const SensitivityProfile* CProfileSchedule::Select(bool force) {
  const std::int64_t nowMs = clock_->MonotonicMs();
  if (force) {
    currentWindow_ = -1;
  } else if (nowMs - lastCheckMs_ < kProfileCheckIntervalMs) {
    return nullptr;
  }
  lastCheckMs_ = nowMs;

  const LocalDateTime local = clock_->LocalNow();
  const int minuteOfDay = local.hour * 60 + local.minute;
  // While the minute is still inside the current window, nullptr tells the caller to keep its
  // profile.
  if (currentWindow_ >= 0 && windows[static_cast<std::size_t>(currentWindow_)].Contains(minuteOfDay)) {
    return nullptr;
  }
  for (int i = 0; i < kDetectionWindowCount; ++i) {
    if (i == currentWindow_) continue;
    const DetectionWindow& w = windows[static_cast<std::size_t>(i)];
    if (w.enabled && w.Contains(minuteOfDay)) {
      currentWindow_ = i;
      return ProfileAt(w.profileIndex);
    }
  }
  // No enabled window contains the minute, so the first profile applies. This is nullptr only when
  // the list is empty.
  return ProfileAt(0);
}

}  // namespace korvan
