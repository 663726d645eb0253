#include "capture/file_image_settings.h"

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "capture/frame_resolutions.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";

}  // namespace

bool LoadFileImageSettings(FileImageSettings& settings) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  LoadString(key, "FILEImage", settings.fileName, kMaxPictureFileName + 1);
  LoadDword(key, "FILEDelFile", settings.deleteAfterLoad);
  LoadDword(key, "FILERefresh", settings.refreshMs);

  // A hand-edited value outside what the source understands keeps the setting it replaces.
  std::uint32_t type = 0;
  if (LoadDword(key, "FILEType", type) && type <= 1) settings.refreshType = FileRefreshType{type};
  int sizeX = settings.sizeX;
  int sizeY = settings.sizeY;
  LoadDword(key, "FILESizeX", sizeX);
  LoadDword(key, "FILESizeY", sizeY);
  if (IsUsableFrameSize(sizeX, sizeY)) {
    settings.sizeX = sizeX;
    settings.sizeY = sizeY;
  }
  return true;
}

bool SaveFileImageSettings(const FileImageSettings& settings) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  bool ok = SaveString(key, "FILEImage", settings.fileName) == kSettingsOk;
  ok = SaveDword(key, "FILEDelFile", settings.deleteAfterLoad) == kSettingsOk && ok;
  ok = SaveDword(key, "FILERefresh", settings.refreshMs) == kSettingsOk && ok;
  ok = SaveDword(key, "FILEType", settings.refreshType) == kSettingsOk && ok;
  ok = SaveDword(key, "FILESizeX", settings.sizeX) == kSettingsOk && ok;
  ok = SaveDword(key, "FILESizeY", settings.sizeY) == kSettingsOk && ok;
  return ok;
}

}  // namespace korvan
