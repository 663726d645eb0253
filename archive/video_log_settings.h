#pragma once
// Settings of the video log, kept in the "Logging" section: where the AVI files go, how many
// frames a file holds, and the time between frames outside and during alarms.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_table.h"

namespace korvan {

inline constexpr std::size_t kMaxVideoLogPathLength = 1023;
inline constexpr std::uint32_t kMinVidFrames = 10;
inline constexpr std::uint32_t kMaxVidFrames = 100000000;
inline constexpr std::uint32_t kMinVideoRateMs = 20;
inline constexpr std::uint32_t kMaxVideoRateMs = 100000000;

// "<station directory>avi/" and, for a camera station, its "CAM<n>/" below.
std::string DefaultVideoLogDir();

struct VideoLogSettings {
  std::string path = DefaultVideoLogDir();  // "Path", always ending in '/'
  std::uint32_t maxVidFrames = 10000;       // "MaxVidFrames": frames per file
  std::uint32_t normalRateMs = 5000;        // "NormalRate": time between frames outside alarms
  std::uint32_t alarmRateMs = 250;          // "AlarmRate": time between frames during alarms
  bool saveNormal = true;                   // "SaveNormal": record outside alarms
  bool saveAlarm = true;                    // "SaveAlarm": record during alarms

  bool operator==(const VideoLogSettings&) const = default;
};

std::span<const SettingsField<VideoLogSettings>> VideoLogSettingsFields();

// Reads the values present; false when the section cannot be reached.
bool LoadVideoLogSettings(VideoLogSettings& settings);
bool SaveVideoLogSettings(const VideoLogSettings& settings);

}  // namespace korvan
