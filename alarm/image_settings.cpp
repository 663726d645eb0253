/*
 * Moves ImageSettings between the struct and the "Image" section of the application's settings
 * store, one named value per field. For the enumerated choices, LoadChoice keeps the prior field
 * unless the stored number is read and lies in range, so the struct's current contents act as
 * defaults. Loading returns false only when the section cannot be opened. Saving also returns
 * false when any single write failed.
 */
#include "alarm/image_settings.h"

#include "support/korvan_app.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Image";

// A choice outside the known values (a hand-edited file) keeps the setting it would replace.
template <typename Choice>
void LoadChoice(const CSettingsKey& key, std::string_view name, std::uint32_t last, Choice& field) {
  std::uint32_t value = 0;
  // last is the highest valid value. StampFormat passes 1, so a stored 0 or 1 is taken and a
  // stored 2 leaves dateOrder as it was. The overlay positions pass 2, which allows three values.
  if (LoadDword(key, name, value) && value <= last) field = Choice{value};
}

}  // namespace

std::string DefaultLogoFile() { return GetAppDir() + "kvlogo.bmp"; }

bool LoadImageSettings(ImageSettings& settings) {
  CSettingsKey key;
  // The results of the individual loads are not checked; only a section that cannot be created
  // makes the load fail.
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  LoadDword(key, "StampEnable", settings.stampEnable);
  LoadDword(key, "StampTrans", settings.stampTransparent);
  LoadChoice(key, "StampFormat", 1, settings.dateOrder);
  LoadChoice(key, "StampSize", 1, settings.digitSize);
  LoadDword(key, "TextColor", settings.textColour);
  LoadDword(key, "BackColor", settings.backColour);
  LoadString(key, "BMPFile", settings.logoFile, kMaxLogoFileName + 1);
  LoadDword(key, "Overlay", settings.overlayEnable);
  LoadDword(key, "OverlayTransparent", settings.overlayTransparent);
  LoadChoice(key, "OverlayHorizontal", 2, settings.logoColumn);
  LoadChoice(key, "OverlayVertical", 2, settings.logoRow);
  return true;
}

bool SaveImageSettings(const ImageSettings& settings) {
  CSettingsKey key;
  if (CreateSettingsSection(key, App().appTitle, kSection) != kSettingsOk) return false;
  bool ok = SaveDword(key, "StampEnable", settings.stampEnable) == kSettingsOk;
  // The save call sits on the left of &&, so every value is still written after an earlier one
  // failed; ok only records that some write failed.
  ok = SaveDword(key, "StampTrans", settings.stampTransparent) == kSettingsOk && ok;
  ok = SaveDword(key, "StampFormat", settings.dateOrder) == kSettingsOk && ok;
  ok = SaveDword(key, "StampSize", settings.digitSize) == kSettingsOk && ok;
  ok = SaveDword(key, "TextColor", settings.textColour) == kSettingsOk && ok;
  ok = SaveDword(key, "BackColor", settings.backColour) == kSettingsOk && ok;
  ok = SaveString(key, "BMPFile", settings.logoFile) == kSettingsOk && ok;
  ok = SaveDword(key, "Overlay", settings.overlayEnable) == kSettingsOk && ok;
  ok = SaveDword(key, "OverlayTransparent", settings.overlayTransparent) == kSettingsOk && ok;
  ok = SaveDword(key, "OverlayHorizontal", settings.logoColumn) == kSettingsOk && ok;
  ok = SaveDword(key, "OverlayVertical", settings.logoRow) == kSettingsOk && ok;
  return ok;
}

}  // namespace korvan
