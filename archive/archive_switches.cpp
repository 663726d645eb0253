/*
 * Maps ArchiveSwitches to the "Archive" settings section through one field table, which loading,
 * saving and ArchiveSwitchesFields share.
 */
#include "archive/archive_switches.h"

#include "settings/settings_section.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Archive";

// Only KeepFreePercent carries a range (0 to kMaxKeepFreePercent) and the OutOfRange::kKeep rule;
// the three switches are read as plain numbers.
constexpr SettingsField<ArchiveSwitches> kFields[] = {
    NumberField<&ArchiveSwitches::aviEnable>("AVIEnable"),
    NumberField<&ArchiveSwitches::jpgEnable>("JPGEnable"),
    NumberField<&ArchiveSwitches::remoteEnable>("RemoteEnable"),
    NumberField<&ArchiveSwitches::keepFreePercent>("KeepFreePercent", 0, kMaxKeepFreePercent, OutOfRange::kKeep),
};

}  // namespace

std::span<const SettingsField<ArchiveSwitches>> ArchiveSwitchesFields() { return kFields; }

bool LoadArchiveSwitches(ArchiveSwitches& switches) {
  CSettingsSnapshot snapshot;
  // When the section cannot be read, every field of `switches` keeps the value it had.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, false) != kSettingsOk) return false;
  LoadFields<ArchiveSwitches>(snapshot, kFields, switches);
  return true;
}

bool SaveArchiveSwitches(const ArchiveSwitches& switches) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields<ArchiveSwitches>(kFields, switches)) == kSettingsOk;
}

}  // namespace korvan
