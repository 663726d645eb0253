/*
 * Binds the video log's settings to the "Logging" section of the application's settings store. One
 * table of fields maps each member to its key, and where given its range, and both loading and
 * saving walk that same table. Loading reads the section into a snapshot first and applies its
 * fields only when the read succeeds.
 */
#include "archive/video_log_settings.h"

#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Logging";

std::string GetPath(const VideoLogSettings& settings) { return settings.path; }

// An empty directory keeps the one in use; any other is kept with its trailing '/'.
bool SetPath(VideoLogSettings& settings, std::string&& path) {
  if (path.empty()) return false;
  // A '/' is added only when missing, so "logs/avi" becomes "logs/avi/" and file names can be
  // joined onto the path directly.
  if (path.back() != '/') path += '/';
  settings.path = std::move(path);
  return true;
}

// Frame count and both rates are held to their min and max constants; the two flags take no range.
constexpr SettingsField<VideoLogSettings> kFields[] = {
    TextFieldOf<VideoLogSettings>("Path", kMaxVideoLogPathLength + 1, &GetPath, &SetPath),
    NumberField<&VideoLogSettings::maxVidFrames>("MaxVidFrames", kMinVidFrames, kMaxVidFrames),
    NumberField<&VideoLogSettings::normalRateMs>("NormalRate", kMinVideoRateMs, kMaxVideoRateMs),
    NumberField<&VideoLogSettings::alarmRateMs>("AlarmRate", kMinVideoRateMs, kMaxVideoRateMs),
    NumberField<&VideoLogSettings::saveNormal>("SaveNormal"),
    NumberField<&VideoLogSettings::saveAlarm>("SaveAlarm"),
};

}  // namespace

std::string DefaultVideoLogDir() { return ResolveCameraSuffix(GetAppDir() + "avi/#/CAM"); }

std::span<const SettingsField<VideoLogSettings>> VideoLogSettingsFields() { return kFields; }

bool LoadVideoLogSettings(VideoLogSettings& settings) {
  CSettingsSnapshot snapshot;
  // On a failed read the fields are never applied, so `settings` keeps every value it came in
  // with.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  LoadFields(snapshot, VideoLogSettingsFields(), settings);
  return true;
}

bool SaveVideoLogSettings(const VideoLogSettings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields(VideoLogSettingsFields(), settings)) ==
         kSettingsOk;
}

}  // namespace korvan
