/*
 * Reads and writes the three archive switches as DWORD values of the "Archive" section under the
 * application's title, one value at a time through an open settings key.
 */
#include "alarm/archive_switches.h"

#include "support/korvan_app.h"
#include "settings/settings_key.h"
#include "settings/settings_section.h"

namespace korvan {

namespace {
constexpr const char* kSection = "Archive";
}  // namespace

bool LoadArchiveSwitches(ArchiveSwitches& switches) {
  CSettingsKey key;
  // Opens rather than creates, so a missing section changes nothing and returns false.
  if (OpenSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  LoadDword(key, "AVIEnable", switches.aviEnable);
  LoadDword(key, "JPGEnable", switches.jpgEnable);
  LoadDword(key, "RemoteEnable", switches.remoteEnable);
  return true;
}

bool SaveArchiveSwitches(const ArchiveSwitches& switches) {
  CSettingsKey key;
  // Creating the section lets the first save succeed on a fresh installation.
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  bool ok = SaveDword(key, "AVIEnable", switches.aviEnable) == kSettingsOk;
  // SaveDword stands before `&& ok`, so each value is still written after an earlier write failed.
  ok = SaveDword(key, "JPGEnable", switches.jpgEnable) == kSettingsOk && ok;
  ok = SaveDword(key, "RemoteEnable", switches.remoteEnable) == kSettingsOk && ok;
  return ok;
}

}  // namespace korvan
