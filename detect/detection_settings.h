#pragma once
// The camera's "Detection" settings section (the four daily windows of the profile schedule) and
// the start-up loading of everything the schedule needs.
#include <array>
#include <string>
#include <string_view>

#include "detect/profile_schedule.h"
#include "detect/sensitivity_profile.h"

namespace korvan {

class CTextTable;
struct CKorvanApp;

inline constexpr const char* kDetectionSection = "Detection";
// Stored texts longer than this (terminating NUL included) are treated as missing.
inline constexpr std::size_t kDetectionValueCapacity = 150;

using DetectionWindows = std::array<DetectionWindow, kDetectionWindowCount>;

// The stored texts: "1,0,0,0,", "2,2,2,2,", "00:00,06:00,06:00,06:00,".
std::string FormatEnabled(const DetectionWindows& windows);
std::string FormatSensitivity(const DetectionWindows& windows);
std::string FormatStartTimes(const DetectionWindows& windows);
std::string FormatStopTimes(const DetectionWindows& windows);

// Each parser sets the windows whose part of the text reads cleanly and leaves the others as
// they are. Flags and profile indexes are read as comma-separated numbers in window order,
// stopping at the first that does not read; an index outside the profile list is kept and
// answered with the first profile by the schedule. Times are five characters "HH:MM" at offsets
// 0, 6, 12 and 18; a time that is not a valid time of day is ignored.
void ParseEnabled(std::string_view text, DetectionWindows& windows);
void ParseSensitivity(std::string_view text, DetectionWindows& windows);
void ParseStartTimes(std::string_view text, DetectionWindows& windows);
void ParseStopTimes(std::string_view text, DetectionWindows& windows);

// Reads "Enabled", "Sensitivity", "StartTimes" and "StopTimes" of the "Detection" section of
// `appTitle`; missing or unreadable values keep what `windows` holds.
void LoadDetectionWindows(DetectionWindows& windows, std::string_view appTitle);
// Writes the four values; 0 on success, the first settings status that failed otherwise.
int SaveDetectionWindows(const DetectionWindows& windows, std::string_view appTitle);

// Looks built-in profile names up in `table` (a miss keeps, and records, the untranslated name).
ProfileNameTranslator TextTableTranslator(CTextTable* table);

// Rebuilds the schedule's profile list for the station of `app`: the built-ins with names from
// its text table, then the records of its profile file.
ProfileFileReadResult RebuildCameraProfiles(CProfileSchedule& schedule, const CKorvanApp& app);

// Start-up loading of a camera's schedule: the profile list, then the "Detection" section.
ProfileFileReadResult LoadProfileSchedule(CProfileSchedule& schedule, const CKorvanApp& app);

}  // namespace korvan
