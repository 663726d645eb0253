/*
 * Each Preferences member is tied to a named setting of the "Preferences" section through one
 * table, so clamping, loading and saving all walk the same list of fields. Loading reads a
 * snapshot of the section and clamps afterwards even when the read failed. Saving clamps a copy
 * before it writes, so the caller's values are left as they were. The maker address is read from
 * the same section on its own and falls back to a built-in default.
 */
#include "station/preferences.h"

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"

namespace korvan {
namespace {

// Texts are read with room for four bytes per character, so a name of multi-byte characters
// within the character limit is never taken for too long.
constexpr std::size_t kUtf8BytesPerCharacter = 4;

// ClampFields, LoadFields and SaveFields all walk this table, so a member left out of it is never
// read, written or clamped. A text field reads up to limit × 4 + 1 bytes but keeps at most limit
// characters: PCName reads up to 150 × 4 + 1 = 601 bytes and keeps at most 150 characters.
constexpr SettingsField<Preferences> kFields[] = {
    NumberField<&Preferences::shellSecurity>("ShellSecurity"),
    NumberField<&Preferences::networkSecurity>("NetworkSecurity"),
    NumberField<&Preferences::polling>("Polling"),
    NumberField<&Preferences::pollingPort>("PollingPort", 0, kMaxPollingPort),
    NumberField<&Preferences::webServer>("WebServer"),
    NumberField<&Preferences::networkControl>("NetworkControl"),
    NumberField<&Preferences::autoStart>("AutoStart"),
    NumberField<&Preferences::autoLive>("AutoLive"),
    NumberField<&Preferences::restartComputer>("RestartComputer"),
    NumberField<&Preferences::autoHide>("AutoHide"),
    NumberField<&Preferences::autoAlarming>("AutoAlarming"),
    TextField<&Preferences::pcName>("PCName", kMaxPcNameLength * kUtf8BytesPerCharacter + 1, kMaxPcNameLength,
                                    TextUnit::kCharacters),
    TextField<&Preferences::pcDescription>("PCDescription", kMaxPcDescriptionLength * kUtf8BytesPerCharacter + 1,
                                           kMaxPcDescriptionLength, TextUnit::kCharacters),
};

}  // namespace

std::string CutUtf8(const std::string& text, std::size_t characters) {
  // The cut is made on a copy, so the caller's string stays whole.
  std::string cut = text;
  CutText(cut, characters, TextUnit::kCharacters);
  return cut;
}

void ClampPreferences(Preferences& prefs) { ClampFields<Preferences>(kFields, prefs); }

void LoadPreferences(Preferences& prefs) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kPreferencesSection, snapshot, false) == kSettingsOk) {
    LoadFields<Preferences>(snapshot, kFields, prefs);
  }
  // Clamping runs whether or not the read succeeded, so the values the caller passed in are also
  // brought into range.
  ClampPreferences(prefs);
}

bool SavePreferences(const Preferences& prefs) {
  // Clamps a copy, because the caller's values are const and must stay as they are.
  Preferences clamped = prefs;
  ClampPreferences(clamped);
  return WriteSettingsSection(App().appTitle, kPreferencesSection, SaveFields<Preferences>(kFields, clamped)) ==
         kSettingsOk;
}

std::string LoadMakerUrl() {
  std::string url;
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kPreferencesSection, snapshot, false) == kSettingsOk) {
    snapshot.QueryString(kMakerUrlValue, url, 2048);
  }
  // A missing section, a missing value or an empty value all end here with the default address.
  return url.empty() ? std::string(kDefaultMakerUrl) : url;
}

}  // namespace korvan
