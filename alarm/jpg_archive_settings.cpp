/*
 * Loads and saves JpgArchiveSettings in the "Archive" section, one named value per field. Numbers
 * are taken only inside their kMin/kMax bounds and the directory only when it is non-empty;
 * otherwise the values already in the struct stay. A loaded directory is given a trailing '/'.
 */
#include "alarm/jpg_archive_settings.h"

#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Archive";

// Takes a stored number only when it lies in [low, high].
void LoadInRange(const CSettingsKey& key, const char* name, std::uint32_t low, std::uint32_t high,
                 std::uint32_t& field) {
  std::uint32_t value = 0;
  // Bounds are inclusive. A value below low, above high or not read at all leaves field untouched.
  if (LoadDword(key, name, value) && value >= low && value <= high) field = value;
}

}  // namespace

std::string DefaultJpgDir() { return ResolveCameraSuffix(GetAppDir() + "jpg/#/CAM"); }

std::string WithTrailingSlash(std::string dir) {
  // An empty text stays empty, so no bare "/" is made. "jpg/CAM" becomes "jpg/CAM/", and
  // "jpg/CAM/" is unchanged.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

bool LoadJpgArchiveSettings(JpgArchiveSettings& settings) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  std::string dir;
  if (LoadString(key, "JPGDir", dir, kMaxJpgDirLength + 1) && !dir.empty()) {
    settings.dir = WithTrailingSlash(std::move(dir));
  }
  LoadInRange(key, "JPGQuality", kMinJpgQuality, kMaxJpgQuality, settings.quality);
  LoadInRange(key, "JPGSaveRate", kMinJpgSaveRate, kMaxJpgSaveRate, settings.saveRateMs);
  LoadDword(key, "JPGEnablePrev", settings.keepPreAlarm);
  LoadInRange(key, "JPGTimeBetween", kMinJpgTimeBetween, kMaxJpgTimeBetween,
              settings.timeBetweenMs);
  LoadInRange(key, "JPGMaxImages", kMinJpgMaxImages, kMaxJpgMaxImages, settings.maxImages);
  return true;
}

bool SaveJpgArchiveSettings(const JpgArchiveSettings& settings) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  // Each save runs even after a failure because the call comes before && ok. The directory is
  // written as held, with no slash added.
  bool ok = SaveString(key, "JPGDir", settings.dir) == kSettingsOk;
  ok = SaveDword(key, "JPGQuality", settings.quality) == kSettingsOk && ok;
  ok = SaveDword(key, "JPGSaveRate", settings.saveRateMs) == kSettingsOk && ok;
  ok = SaveDword(key, "JPGEnablePrev", settings.keepPreAlarm) == kSettingsOk && ok;
  ok = SaveDword(key, "JPGTimeBetween", settings.timeBetweenMs) == kSettingsOk && ok;
  ok = SaveDword(key, "JPGMaxImages", settings.maxImages) == kSettingsOk && ok;
  return ok;
}

}  // namespace korvan
