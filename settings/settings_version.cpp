#include "settings/settings_version.h"

#include <string>

#include "support/korvan_app.h"
#include "settings/settings_key.h"

namespace korvan {
namespace {

constexpr std::size_t kVersionBufferSize = 40;
constexpr std::size_t kSubkeyNameBufferSize = 256;

// Deletes every subkey of the application key and then the key itself; false when anything
// is left behind.
bool DeleteApplicationKey(CSettingsKey& vendor) {
  CSettingsKey app;
  const int opened = app.Open(vendor, kBaseAppTitle);
  if (opened == kSettingsNotFound) return true;
  if (opened != kSettingsOk) return false;
  std::string name;
  int rc = kSettingsOk;
  while ((rc = app.EnumKey(0, name)) == kSettingsOk) {
    if (name.size() >= kSubkeyNameBufferSize || app.DeleteTree(name) != kSettingsOk) return false;
  }
  if (rc != kSettingsNoMoreItems) return false;
  app.Close();
  return vendor.DeleteSubKey(kBaseAppTitle) == kSettingsOk;
}

}  // namespace

SettingsVersionResult CheckSettingsVersion() {
  CSettingsKey software, vendor, app;
  if (software.Open(CSettingsKey::CurrentUser(), "Software") != kSettingsOk ||
      vendor.Create(software, "Quendra") != kSettingsOk || app.Create(vendor, kBaseAppTitle) != kSettingsOk) {
    return SettingsVersionResult::kFailed;
  }
  std::string version;
  // Compared as stored bytes, so a text with a NUL inside never passes for the current one.
  if (app.QueryString("Version", version, kVersionBufferSize) == kSettingsOk && version == kSettingsVersion) {
    return SettingsVersionResult::kCurrent;
  }
  app.Close();
  // "Version" is written only once the old key is gone: a reset that stopped half way keeps
  // the old text (or none) and is done again at the next start.
  if (!DeleteApplicationKey(vendor)) return SettingsVersionResult::kFailed;
  if (app.Create(vendor, kBaseAppTitle) != kSettingsOk || app.SetString("Version", kSettingsVersion) != kSettingsOk) {
    return SettingsVersionResult::kFailed;
  }
  return SettingsVersionResult::kReset;
}

}  // namespace korvan
