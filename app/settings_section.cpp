/*
 * Builds the current user's settings key path from an application title and an optional section,
 * then creates or opens that key. A title the store's name check refuses closes the key and
 * returns the check's code, without creating or opening anything.
 */
#include "app/settings_section.h"

#include "platform/settings_store.h"

namespace korvan {
namespace {

// "Software\Quendra\<appTitle>[\<section>]"; the title must be one level of its own.
int SectionPath(std::string_view appTitle, std::string_view section, std::string& path) {
  if (const int rc = CSettingsStore::CheckAppKeyName(appTitle); rc != kSettingsOk) return rc;
  path = "Software\\Quendra\\" + std::string(appTitle);
  // An empty section leaves the path at the application's own key.
  if (!section.empty()) path += "\\" + std::string(section);
  return kSettingsOk;
}

}  // namespace

int CreateSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section) {
  std::string path;
  if (const int rc = SectionPath(appTitle, section, path); rc != kSettingsOk) {
    // Closing here means the key is not left holding whatever it held before the failed call.
    key.Close();
    return rc;
  }
  return key.Create(CSettingsKey::CurrentUser(), path);
}

int OpenSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section) {
  std::string path;
  if (const int rc = SectionPath(appTitle, section, path); rc != kSettingsOk) {
    key.Close();
    return rc;
  }
  return key.Open(CSettingsKey::CurrentUser(), path);
}

bool LoadString(const CSettingsKey& key, std::string_view name, std::string& field, std::size_t capacity) {
  // Any code other than kSettingsOk counts as a miss, and the store's own code is dropped.
  return key.QueryString(name, field, capacity) == kSettingsOk;
}

}  // namespace korvan
