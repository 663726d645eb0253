/*
 * Reads the video log's directory from the "Path" value of the "Logging" section, and falls back
 * to the station's default avi directory when that value cannot be had.
 */
#include "archive/archive_directories.h"

#include "alarm/jpg_archive_settings.h"
#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Logging";
constexpr const char* kPathValue = "Path";
// "Path" holds up to 1023 characters.
constexpr std::size_t kPathCapacity = 1024;

}  // namespace

std::string DefaultVideoLogDirectory() { return ResolveCameraSuffix(GetAppDir() + "avi/#/CAM"); }

std::string VideoLogDirectoryFromSettings() {
  CSettingsSnapshot snapshot;
  std::string path;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, false) != kSettingsOk ||
      snapshot.QueryString(kPathValue, path, kPathCapacity) != kSettingsOk || path.empty()) {
    // An unreadable section, a failed query and an empty stored value all lead to this same
    // default.
    return DefaultVideoLogDirectory();
  }
  return WithTrailingSlash(std::move(path));
}

}  // namespace korvan
