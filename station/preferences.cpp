#include "station/preferences.h"

#include <algorithm>

#include "support/korvan_app.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

// Texts are read with room for four bytes per character, so a name of multi-byte characters
// within the character limit is never taken for too long.
constexpr std::size_t kUtf8BytesPerCharacter = 4;

void LoadText(const CSettingsKey& key, const char* name, std::string& field,
              std::size_t characters) {
  LoadString(key, name, field, characters * kUtf8BytesPerCharacter + 1);
}

}  // namespace

std::string CutUtf8(const std::string& text, std::size_t characters) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a UTF-8 continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == characters) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

void ClampPreferences(Preferences& prefs) {
  prefs.pollingPort = std::min(prefs.pollingPort, kMaxPollingPort);
  prefs.pcName = CutUtf8(prefs.pcName, kMaxPcNameLength);
  prefs.pcDescription = CutUtf8(prefs.pcDescription, kMaxPcDescriptionLength);
}

void LoadPreferences(Preferences& prefs) {
  CSettingsKey key;
  if (OpenSettingsSection(key, App().appTitle, kPreferencesSection) == kSettingsOk) {
    LoadDword(key, "ShellSecurity", prefs.shellSecurity);
    LoadDword(key, "NetworkSecurity", prefs.networkSecurity);
    LoadDword(key, "Polling", prefs.polling);
    LoadDword(key, "PollingPort", prefs.pollingPort);
    LoadDword(key, "WebServer", prefs.webServer);
    LoadDword(key, "NetworkControl", prefs.networkControl);
    LoadDword(key, "AutoStart", prefs.autoStart);
    LoadDword(key, "AutoLive", prefs.autoLive);
    LoadDword(key, "RestartComputer", prefs.restartComputer);
    LoadDword(key, "AutoHide", prefs.autoHide);
    LoadDword(key, "AutoAlarming", prefs.autoAlarming);
    LoadText(key, "PCName", prefs.pcName, kMaxPcNameLength);
    LoadText(key, "PCDescription", prefs.pcDescription, kMaxPcDescriptionLength);
  }
  ClampPreferences(prefs);
}

bool SavePreferences(const Preferences& prefs) {
  Preferences clamped = prefs;
  ClampPreferences(clamped);
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kPreferencesSection) != kSettingsOk) return false;
  int status = kSettingsOk;
  const auto keep = [&status](int result) {
    if (status == kSettingsOk) status = result;
  };
  keep(SaveDword(key, "ShellSecurity", clamped.shellSecurity));
  keep(SaveDword(key, "NetworkSecurity", clamped.networkSecurity));
  keep(SaveDword(key, "Polling", clamped.polling));
  keep(SaveDword(key, "PollingPort", clamped.pollingPort));
  keep(SaveDword(key, "WebServer", clamped.webServer));
  keep(SaveDword(key, "NetworkControl", clamped.networkControl));
  keep(SaveDword(key, "AutoStart", clamped.autoStart));
  keep(SaveDword(key, "AutoLive", clamped.autoLive));
  keep(SaveDword(key, "RestartComputer", clamped.restartComputer));
  keep(SaveDword(key, "AutoHide", clamped.autoHide));
  keep(SaveDword(key, "AutoAlarming", clamped.autoAlarming));
  keep(SaveString(key, "PCName", clamped.pcName));
  keep(SaveString(key, "PCDescription", clamped.pcDescription));
  return status == kSettingsOk;
}

std::string LoadMakerUrl() {
  std::string url;
  CSettingsKey key;
  if (OpenSettingsSection(key, App().appTitle, kPreferencesSection) == kSettingsOk) {
    LoadString(key, kMakerUrlValue, url, 2048);
  }
  return url.empty() ? std::string(kDefaultMakerUrl) : url;
}

}  // namespace korvan
