/*
 * Reads and writes the file picture source's six values in the "Capture" section through one field
 * table that LoadFields and SaveFields both walk. Loading works on a copy seeded from the caller's
 * settings, so absent values keep the caller's, and the caller's struct is replaced only after the
 * section was read.
 */
#include "capture/file_image_settings.h"

#include "capture/frame_resolutions.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";

// A hand-edited value outside what the source understands keeps the setting it replaces.
constexpr SettingsField<FileImageSettings> kFields[] = {
    TextField<&FileImageSettings::fileName>("FILEImage", kMaxPictureFileName + 1),
    NumberField<&FileImageSettings::deleteAfterLoad>("FILEDelFile"),
    NumberField<&FileImageSettings::refreshMs>("FILERefresh"),
    ChoiceField<&FileImageSettings::refreshType>("FILEType", 1),
    NumberField<&FileImageSettings::sizeX>("FILESizeX"),
    NumberField<&FileImageSettings::sizeY>("FILESizeY"),
};

}  // namespace

bool LoadFileImageSettings(FileImageSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  FileImageSettings loaded = settings;
  LoadFields<FileImageSettings>(snapshot, kFields, loaded);
  // The size is taken as a pair or not at all.
  if (!IsUsableFrameSize(loaded.sizeX, loaded.sizeY)) {
    // Both sides fall back together: a stored 0 x 240 keeps the earlier width and height rather
    // than pairing one new side with an old one.
    loaded.sizeX = settings.sizeX;
    loaded.sizeY = settings.sizeY;
  }
  settings = std::move(loaded);
  return true;
}

bool SaveFileImageSettings(const FileImageSettings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields<FileImageSettings>(kFields, settings)) ==
         kSettingsOk;
}

}  // namespace korvan
