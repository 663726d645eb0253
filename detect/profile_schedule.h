#pragma once
// Four daily time windows, each naming a sensitivity profile; says which profile applies now.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "detect/sensitivity_profile.h"
#include "platform/clock.h"

namespace korvan {

struct TimeOfDay {
  int hour = 0;
  int minute = 0;

  int MinuteOfDay() const { return hour * 60 + minute; }
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// One window of the "Detection" settings section. A window whose start lies after its stop never
// applies (windows do not cross midnight); the stop minute is inside the window.
struct DetectionWindow {
  bool enabled = false;  // "Enabled"
  int profileIndex = 2;  // "Sensitivity"
  TimeOfDay start;       // "StartTimes"
  TimeOfDay stop;        // "StopTimes"

  bool Contains(int minuteOfDay) const {
    return start.MinuteOfDay() <= minuteOfDay && minuteOfDay <= stop.MinuteOfDay();
  }
};

inline constexpr int kDetectionWindowCount = 4;
// The stored profile index has at most two digits.
inline constexpr int kMaxProfileIndex = 99;
// Shortest interval between two unforced window checks.
inline constexpr std::int64_t kProfileCheckIntervalMs = 3000;

class CProfileSchedule {
 public:
  // Starts with the built-in profiles; `clock` (which outlives the schedule) paces the checks
  // and gives the time of day.
  explicit CProfileSchedule(const IClock& clock = SystemClock());

  // Rebuilds the profile list: the built-ins (names translated when a translator is given), then
  // the records of the profile file at `profileFilePath`.
  ProfileFileReadResult RebuildProfiles(const std::string& profileFilePath,
                                        const ProfileNameTranslator& translate = {});

  // Returns the profile to apply, or nullptr when nothing changes. Forced: always answers and
  // forgets the current window. Unforced: answers at most every 3000 ms, and only when the
  // current window no longer contains the time of day.
  const SensitivityProfile* Select(bool force);

  std::vector<SensitivityProfile>& Profiles() { return profiles_; }
  const std::vector<SensitivityProfile>& Profiles() const { return profiles_; }
  int CurrentWindow() const { return currentWindow_; }

  // Settings of the "Detection" section, defaults in place.
  std::array<DetectionWindow, kDetectionWindowCount> windows;

 private:
  const SensitivityProfile* ProfileAt(int index) const;

  const IClock* clock_;
  std::vector<SensitivityProfile> profiles_;
  int currentWindow_ = -1;
  std::int64_t lastCheckMs_ = 0;
};

}  // namespace korvan
