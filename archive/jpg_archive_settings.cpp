/*
 * Binds each stored name of the "Archive" section to a member of JpgArchiveSettings, giving its
 * range and what happens to a value outside that range. Loading reads the section into a snapshot
 * and lets LoadFields apply the table to the settings. Saving builds every field from the same
 * table and writes them in one call.
 */
#include "archive/jpg_archive_settings.h"

#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Archive";

std::string GetDir(const JpgArchiveSettings& settings) { return settings.dir; }

// An empty directory keeps the one in use; any other is kept with its trailing '/'.
bool SetDir(JpgArchiveSettings& settings, std::string&& dir) {
  // A stored empty directory is refused, so the directory already in settings stays in use.
  if (dir.empty()) return false;
  // Example: "/data/jpg" is kept as "/data/jpg/"; "/data/jpg/" stays as it is.
  settings.dir = WithTrailingSlash(std::move(dir));
  return true;
}

// A stored number outside its range keeps the setting it would replace.
constexpr SettingsField<JpgArchiveSettings> kFields[] = {
    TextFieldOf<JpgArchiveSettings>("JPGDir", kMaxJpgDirLength + 1, &GetDir, &SetDir),
    NumberField<&JpgArchiveSettings::quality>("JPGQuality", kMinJpgQuality, kMaxJpgQuality, OutOfRange::kKeep),
    NumberField<&JpgArchiveSettings::saveRateMs>("JPGSaveRate", kMinJpgSaveRate, kMaxJpgSaveRate, OutOfRange::kKeep),
    NumberField<&JpgArchiveSettings::keepPreAlarm>("JPGEnablePrev"),
    NumberField<&JpgArchiveSettings::timeBetweenMs>("JPGTimeBetween", kMinJpgTimeBetween, kMaxJpgTimeBetween,
                                                    OutOfRange::kKeep),
    NumberField<&JpgArchiveSettings::maxImages>("JPGMaxImages", kMinJpgMaxImages, kMaxJpgMaxImages, OutOfRange::kKeep),
};

}  // namespace

std::string DefaultJpgDir() { return ResolveCameraSuffix(GetAppDir() + "jpg/#/CAM"); }

std::string WithTrailingSlash(std::string dir) {
  // Only a non-empty path without a final '/' gains one, so the call can be repeated without
  // adding a second '/'.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::span<const SettingsField<JpgArchiveSettings>> JpgArchiveSettingsFields() { return kFields; }

bool LoadJpgArchiveSettings(JpgArchiveSettings& settings) {
  CSettingsSnapshot snapshot;
  // When the section cannot be read, false is returned and `settings` is left untouched.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  LoadFields(snapshot, JpgArchiveSettingsFields(), settings);
  return true;
}

bool SaveJpgArchiveSettings(const JpgArchiveSettings& settings) {
  // The result is true only for kSettingsOk.
  return WriteSettingsSection(App().appTitle, kSection, SaveFields(JpgArchiveSettingsFields(), settings)) ==
         kSettingsOk;
}

}  // namespace korvan
