/*
 * Builds the path "Software\Quendra\<title>[\<section>]" and hands it to CSettingsKey from the
 * HKEY_CURRENT_USER root. It either takes the key, with Create or Open through one member-pointer
 * helper, or reads or writes the whole section in one access to its file.
 */
#include "settings/settings_section.h"

#include "settings/settings_store.h"

namespace korvan {
namespace {

// "Software\Quendra\<appTitle>[\<section>]"; the title must be one level of its own.
int SectionPath(std::string_view appTitle, std::string_view section, std::string& path) {
  if (const int rc = CSettingsStore::CheckAppKeyName(appTitle); rc != kSettingsOk) return rc;
  path = "Software\\Quendra\\" + std::string(appTitle);
  // An empty section stops the path at the application key: title "App" gives
  // Software\Quendra\App, and section "Grid" gives Software\Quendra\App\Grid.
  if (!section.empty()) path += "\\" + std::string(section);
  return kSettingsOk;
}

// Reaches the section with `take` (Create or Open) from the root of the store.
int ReachSection(CSettingsKey& key, std::string_view appTitle, std::string_view section,
                 int (CSettingsKey::*take)(const CSettingsKey&, std::string_view)) {
  std::string path;
  if (const int rc = SectionPath(appTitle, section, path); rc != kSettingsOk) {
    // Closing on a refused title leaves `key` holding no key, so a caller never goes on using a
    // key from an earlier section.
    key.Close();
    return rc;
  }
  return (key.*take)(CSettingsKey::CurrentUser(), path);
}

}  // namespace

int CreateSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section) {
  return ReachSection(key, appTitle, section, &CSettingsKey::Create);
}

int OpenSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section) {
  return ReachSection(key, appTitle, section, &CSettingsKey::Open);
}

int ReadSettingsSection(std::string_view appTitle, std::string_view section, CSettingsSnapshot& snapshot,
                        bool create) {
  // The snapshot is emptied first, so any failure, a bad title included, leaves it reading as
  // empty rather than holding older values.
  snapshot = CSettingsSnapshot();
  std::string path;
  if (const int rc = SectionPath(appTitle, section, path); rc != kSettingsOk) return rc;
  CSettingsKey key;
  const int rc = key.Open(CSettingsKey::CurrentUser(), path, snapshot);
  // Only a missing key with `create` goes on: the key is created and the snapshot stays empty, as
  // a new section is; success and other failures return as they are.
  if (rc != kSettingsNotFound || !create) return rc;
  return key.Create(CSettingsKey::CurrentUser(), path);
}

int WriteSettingsSection(std::string_view appTitle, std::string_view section, const CSettingsBatch& batch) {
  std::string path;
  if (const int rc = SectionPath(appTitle, section, path); rc != kSettingsOk) return rc;
  CSettingsKey key;
  return key.Create(CSettingsKey::CurrentUser(), path, batch);
}

bool LoadString(const CSettingsKey& key, std::string_view name, std::string& field, std::size_t capacity) {
  return key.QueryString(name, field, capacity) == kSettingsOk;
}

}  // namespace korvan
