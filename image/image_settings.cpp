/*
 * Loads and saves the image settings in the "Image" section, through one table that ties each
 * ImageSettings member to its stored name. Loading reads the whole section into a snapshot first
 * and then lets each field take its value from it. Saving builds the values to write from the same
 * table, so both directions use the same names and kinds.
 */
#include "image/image_settings.h"

#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Image";

// A choice outside the known values (a hand-edited file) keeps the setting it would replace.
constexpr SettingsField<ImageSettings> kFields[] = {
    NumberField<&ImageSettings::stampEnable>("StampEnable"),
    NumberField<&ImageSettings::stampTransparent>("StampTrans"),
    ChoiceField<&ImageSettings::dateOrder>("StampFormat", 1),
    ChoiceField<&ImageSettings::digitSize>("StampSize", 1),
    NumberField<&ImageSettings::textColour>("TextColor"),
    NumberField<&ImageSettings::backColour>("BackColor"),
    TextField<&ImageSettings::logoFile>("BMPFile", kMaxLogoFileName + 1),
    NumberField<&ImageSettings::overlayEnable>("Overlay"),
    NumberField<&ImageSettings::overlayTransparent>("OverlayTransparent"),
    ChoiceField<&ImageSettings::logoColumn>("OverlayHorizontal", 2),
    ChoiceField<&ImageSettings::logoRow>("OverlayVertical", 2),
};

}  // namespace

// Built from the application directory at each call, not fixed when the program starts.
std::string DefaultLogoFile() { return GetAppDir() + "kvlogo.bmp"; }

bool LoadImageSettings(ImageSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  // A failed section read returns before this, so `settings` then keeps every value it held.
  LoadFields<ImageSettings>(snapshot, kFields, settings);
  return true;
}

bool SaveImageSettings(const ImageSettings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields<ImageSettings>(kFields, settings)) == kSettingsOk;
}

}  // namespace korvan
