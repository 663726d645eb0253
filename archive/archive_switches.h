#pragma once
// The three archive switches of the "Archive" section: the video log, the JPEG pictures of
// alarms and the periodic remote upload. Each is off until a user switches it on. Beside them,
// the share of the archives' disk that the space guard keeps free.
#include <cstdint>
#include <span>

#include "settings/settings_table.h"

namespace korvan {

inline constexpr std::uint32_t kDefaultKeepFreePercent = 5;
inline constexpr std::uint32_t kMaxKeepFreePercent = 50;

struct ArchiveSwitches {
  bool aviEnable = false;     // "AVIEnable"
  bool jpgEnable = false;     // "JPGEnable"
  bool remoteEnable = false;  // "RemoteEnable"
  // "KeepFreePercent": the oldest archives go while less is free; 0 switches the guard off.
  std::uint32_t keepFreePercent = kDefaultKeepFreePercent;

  bool operator==(const ArchiveSwitches&) const = default;
};

// The section's stored names with their ranges.
std::span<const SettingsField<ArchiveSwitches>> ArchiveSwitchesFields();

// Reads the values found (others keep their value); false when the section cannot be reached.
bool LoadArchiveSwitches(ArchiveSwitches& switches);
bool SaveArchiveSwitches(const ArchiveSwitches& switches);

}  // namespace korvan
