/*
 * Describes the "HttpServer" settings section as a table of fields, each linking a stored name to
 * a WebServerSettings member and, for numbers, a range, and loads or saves the whole struct
 * through that table. The two text fields go through setters that refuse a value which would
 * replace a usable one: an empty live path, or a bind address that is neither empty nor IPv4.
 * Number fields marked kKeep keep their current value when the stored one is out of range. The web
 * root and the default live picture path are derived from the application directory.
 */
#include "web/web_server_settings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "HttpServer";

std::string GetLivePath(const WebServerSettings& settings) { return settings.livePath; }

// An empty path keeps the one in use.
bool SetLivePath(WebServerSettings& settings, std::string&& path) {
  // Returning false leaves the current path, by default DefaultLivePicturePath().
  if (path.empty()) return false;
  settings.livePath = std::move(path);
  return true;
}

std::string GetBindAddress(const WebServerSettings& settings) { return settings.bindAddress; }

// A stored address that is no IPv4 address keeps the one in use (all addresses by default).
bool SetBindAddress(WebServerSettings& settings, std::string&& address) {
  if (!IsValidBindAddress(address)) return false;
  settings.bindAddress = std::move(address);
  return true;
}

// Text buffer sizes are one more than the longest kept text, leaving room for the terminating NUL.
constexpr SettingsField<WebServerSettings> kFields[] = {
    TextFieldOf<WebServerSettings>("SameName", kMaxLivePathLength + 1, &GetLivePath, &SetLivePath),
    NumberField<&WebServerSettings::saveFile>("SaveFile"),
    NumberField<&WebServerSettings::port>("Port", 0, kMaxWebPort, OutOfRange::kKeep),
    NumberField<&WebServerSettings::webCam>("WebCam"),
    NumberField<&WebServerSettings::refreshMs>("WebRefreshSpeed", 0, kMaxWebRefreshMs, OutOfRange::kKeep),
    NumberField<&WebServerSettings::jpegQuality>("WebJpegQuality", kMinWebJpegQuality, kMaxWebJpegQuality,
                                                 OutOfRange::kKeep),
    NumberField<&WebServerSettings::chunkSize>("ChunkSize", kMinChunkSize, kMaxChunkSize, OutOfRange::kKeep),
    NumberField<&WebServerSettings::pubArchived>("PubArchived"),
    TextFieldOf<WebServerSettings>("BindAddress", kMaxBindAddressLength + 1, &GetBindAddress,
                                   &SetBindAddress),
    NumberField<&WebServerSettings::streamMaxFps>("StreamMaxFps", kMinStreamFps, kMaxStreamFps,
                                                  OutOfRange::kKeep),
};

}  // namespace

std::string WebRootDirectory() { return GetAppDir() + "web/"; }

std::string DefaultLivePicturePath() {
  // ResolveCameraSuffix fills in the camera marker; only the name below the station directory is
  // lower-cased, and the application directory keeps its case.
  std::string name = ResolveCameraSuffix("web/kv_live#_CAM.jpg");
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return GetAppDir() + name;
}

bool IsValidBindAddress(const std::string& address) {
  in_addr parsed{};
  // inet_pton returns 1 only for a complete dotted IPv4 address; "" stands for every address.
  return address.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) == 1;
}

std::span<const SettingsField<WebServerSettings>> WebServerSettingsFields() { return kFields; }

bool LoadWebServerSettings(WebServerSettings& settings) {
  CSettingsSnapshot snapshot;
  // When the section cannot be read, `settings` is left untouched.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, false) != kSettingsOk) return false;
  LoadFields(snapshot, WebServerSettingsFields(), settings);
  return true;
}

bool SaveWebServerSettings(const WebServerSettings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields(WebServerSettingsFields(), settings)) ==
         kSettingsOk;
}

}  // namespace korvan
