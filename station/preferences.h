#pragma once
// The station's "Preferences" section: what happens at program start, which servers run, shell
// and image protection switches, and the station's name and description. The passwords of the
// same section are kept by their own owner.
#include <cstdint>
#include <string>

namespace korvan {

inline constexpr const char* kPreferencesSection = "Preferences";
inline constexpr std::uint32_t kMaxPollingPort = 32768;
inline constexpr std::uint32_t kDefaultPollingPort = 2999;
// Characters, as the dialog's edits allow.
inline constexpr std::size_t kMaxPcNameLength = 150;
inline constexpr std::size_t kMaxPcDescriptionLength = 200;
// Address opened by the tray menu's first item, setting "MakerURL" of the section.
inline constexpr const char* kMakerUrlValue = "MakerURL";
inline constexpr const char* kDefaultMakerUrl = "https://korvan.example/";

struct Preferences {
  bool autoStart = true;        // "AutoStart"
  bool autoLive = true;         // "AutoLive"
  bool autoHide = false;        // "AutoHide"
  bool autoAlarming = false;    // "AutoAlarming"
  bool webServer = true;        // "WebServer"
  bool polling = false;         // "Polling"
  std::uint32_t pollingPort = kDefaultPollingPort;  // "PollingPort", 0..32768
  bool networkControl = true;   // "NetworkControl"
  bool shellSecurity = false;   // "ShellSecurity"
  bool networkSecurity = false; // "NetworkSecurity"
  bool restartComputer = false; // "RestartComputer"
  std::string pcName;           // "PCName", up to 150 characters
  std::string pcDescription;    // "PCDescription", up to 200 characters

  bool operator==(const Preferences&) const = default;
};

// Brings every value into the dialog's range: the port to 0..32768, texts cut to their length
// (whole UTF-8 characters).
void ClampPreferences(Preferences& prefs);

// Reads the values found in the section into `prefs` (others keep their value) without creating
// the section; the result is clamped.
void LoadPreferences(Preferences& prefs);
// Writes every value; false when the section could not be reached or a write failed.
bool SavePreferences(const Preferences& prefs);

// The "MakerURL" setting, or the default address when it is missing or empty.
std::string LoadMakerUrl();

// `text` cut to at most `characters` UTF-8 characters.
std::string CutUtf8(const std::string& text, std::size_t characters);

}  // namespace korvan
