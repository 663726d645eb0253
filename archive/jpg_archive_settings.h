#pragma once
// Settings of the JPEG archive, kept in the "Archive" section beside the archive switches that
// the event list owns. Alarm pictures go below `dir`, one directory per alarm.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_table.h"

namespace korvan {

// Longest archive directory kept; "JPGDir" is read into 512 bytes with the terminating NUL.
inline constexpr std::size_t kMaxJpgDirLength = 511;

inline constexpr std::uint32_t kMinJpgQuality = 10;
inline constexpr std::uint32_t kMaxJpgQuality = 100;
inline constexpr std::uint32_t kMinJpgSaveRate = 50;
inline constexpr std::uint32_t kMaxJpgSaveRate = 600000;
inline constexpr std::uint32_t kMinJpgTimeBetween = 10;
inline constexpr std::uint32_t kMaxJpgTimeBetween = 999999;
inline constexpr std::uint32_t kMinJpgMaxImages = 1;
inline constexpr std::uint32_t kMaxJpgMaxImages = 100;

// "<station directory>jpg/" and, for a camera station, its "CAM<n>/" below.
std::string DefaultJpgDir();

// A directory as the archive joins names to it: with a trailing '/'; "" stays "".
std::string WithTrailingSlash(std::string dir);

struct JpgArchiveSettings {
  std::string dir = DefaultJpgDir();  // "JPGDir", always ending in '/'
  std::uint32_t quality = 30;         // "JPGQuality"
  std::uint32_t saveRateMs = 500;     // "JPGSaveRate": interval between alarm pictures
  bool keepPreAlarm = false;          // "JPGEnablePrev"
  std::uint32_t timeBetweenMs = 100;  // "JPGTimeBetween": least interval between kept frames
  std::uint32_t maxImages = 10;       // "JPGMaxImages": frames kept before an alarm

  bool operator==(const JpgArchiveSettings&) const = default;
};

// The section's stored names with their ranges.
std::span<const SettingsField<JpgArchiveSettings>> JpgArchiveSettingsFields();

// Reads the values that are present and usable; a value outside its range (or an empty
// directory) keeps what `settings` holds. False when the section cannot be reached.
bool LoadJpgArchiveSettings(JpgArchiveSettings& settings);
// Writes the six values in one rewrite of the file; false when it could not be written.
bool SaveJpgArchiveSettings(const JpgArchiveSettings& settings);

}  // namespace korvan
