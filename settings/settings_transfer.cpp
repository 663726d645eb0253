/*
 * Moves one application key between the settings store and text. Export loads the key and formats
 * it. Import first reads the text onto an empty document and then reads it again onto the stored
 * document inside the store's update.
 */
#include "settings/settings_transfer.h"

#include "settings/settings_store.h"
#include "settings/settings_text_format.h"

namespace korvan {
namespace {

bool CheckTitle(std::string_view appTitle, std::string& error) {
  if (CSettingsStore::CheckAppKeyName(appTitle) == kSettingsOk) return true;
  error = "\"" + std::string(appTitle) + "\" cannot name an application key";
  return false;
}

}  // namespace

std::string ExportSettings(std::string_view appTitle, std::string* error) {
  std::string why;
  SettingsDocument doc;
  // A bad title stops before the store is used; the reason goes to `error` only when the caller
  // passed one.
  if (!CheckTitle(appTitle, why) || CSettingsStore().Load(appTitle, doc, &why) != kSettingsOk) {
    if (error) *error = why;
    return {};
  }
  return FormatSettingsText(appTitle, doc);
}

bool ImportSettings(std::string_view text, std::string_view appTitle, std::string& error,
                    SettingsTextChanges* changes) {
  if (!CheckTitle(appTitle, error)) return false;
  // Checked before the store is touched, so a refused text creates no directory or file.
  SettingsDocument probe;
  SettingsTextChanges counted;
  // The counts come from this trial reading and depend only on the lines, so the second reading
  // would count the same.
  if (!ReadSettingsText(text, appTitle, probe, error, &counted)) return false;
  std::string why;
  const int rc = CSettingsStore().Update(appTitle, [&](SettingsDocument& doc) {
    return ReadSettingsText(text, appTitle, doc, why) ? kSettingsOk : kSettingsBadData;
  }, &why);
  if (rc != kSettingsOk) {
    // Falls back to a general message when the update failed without giving a reason.
    error = why.empty() ? "the settings could not be written" : why;
    return false;
  }
  if (changes != nullptr) *changes = counted;
  return true;
}

}  // namespace korvan
