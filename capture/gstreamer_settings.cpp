#include "capture/gstreamer_settings.h"

#include "capture/gstreamer_url.h"
#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";
constexpr const char* kFormatName = "DSProperties";
constexpr const char* kPasswordName = "DSPassword";
constexpr std::size_t kFormatCapacity = 1024;
constexpr std::size_t kPasswordCapacity = 1024;

constexpr SettingsField<GStreamerSettings> kFields[] = {
    ChoiceField<&GStreamerSettings::kind>("DSSource", 2),
    TextField<&GStreamerSettings::deviceId>("DSDevice", kMaxSourceText + 1),
    NumberField<&GStreamerSettings::deviceIndex>("DSSelectedDevice"),
    TextField<&GStreamerSettings::url>("DSUrl", kMaxSourceText + 1),
    TextField<&GStreamerSettings::pipeline>("DSPipeline", kMaxSourceText + 1),
};

}  // namespace

std::string GStreamerSettings::FullUrl() const { return JoinUrlPassword(url, password); }

bool LoadGStreamerSettings(GStreamerSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  GStreamerSettings loaded = settings;
  LoadFields<GStreamerSettings>(snapshot, kFields, loaded);

  // An address imported by hand may carry its password; it is held apart like a stored one.
  UrlWithoutPassword split = SplitUrlPassword(loaded.url);
  loaded.url = std::move(split.url);
  std::string stored;
  if (!split.password.empty()) {
    loaded.password = std::move(split.password);
  } else if (snapshot.QueryString(kPasswordName, stored, kPasswordCapacity) == kSettingsOk) {
    // A password made under another machine's key cannot be read: the camera then refuses the
    // login, which says more than a password silently taken as empty.
    loaded.password = stored.empty() ? std::string() : DecryptPassword(stored, App().machineKey).value_or("");
  }

  std::uint32_t index = 0;
  std::string text;
  // A camera's format means something only beside the camera it was chosen for; an address or
  // a pipeline has its size of its own.
  const bool deviceNamed = snapshot.QueryDword("DSSelectedDevice", index) == kSettingsOk ||
                           snapshot.QueryString("DSDevice", text, kMaxSourceText + 1) == kSettingsOk;
  if ((deviceNamed || loaded.kind != GStreamerSourceKind::kDevice) &&
      snapshot.QueryString(kFormatName, text, kFormatCapacity) == kSettingsOk) {
    const std::optional<GStreamerFormat> format = FormatFromText(text);
    loaded.formatChosen = format.has_value();
    if (format) loaded.format = *format;
  }
  settings = std::move(loaded);
  return true;
}

bool SaveGStreamerSettings(const GStreamerSettings& settings) {
  CSettingsBatch batch = SaveFields<GStreamerSettings>(kFields, settings);
  batch.SetString(kPasswordName, settings.password.empty() ? std::string()
                                                           : EncryptPassword(settings.password, App().machineKey));
  // An empty format stands for "what the camera has": it reads back as no format chosen.
  batch.SetString(kFormatName, settings.formatChosen ? FormatToText(settings.format) : std::string());
  return WriteSettingsSection(App().appTitle, kSection, batch) == kSettingsOk;
}

}  // namespace korvan
