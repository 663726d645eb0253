/*
 * Maps the capture settings to named values of the "Capture" section through a table of fields,
 * and converts the control map to and from one "id=value;..." text. Loading works on a copy, so a
 * stored size with only one side set falls back to the previous pair. Saving writes the fields of
 * the table from the given settings. Node paths and camera identities are built here as plain
 * strings.
 */
#include "capture/v4l2_settings.h"

#include <charconv>
#include <string_view>

#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";
// Long enough for every control a camera has; a longer hand-edited text is not read.
constexpr std::size_t kControlsCapacity = 4096;
// Sides beyond this are no camera's.
constexpr std::uint32_t kLargestSide = 16384;

// The controls field is kept as one text through this converter and SetControls.
std::string GetControls(const V4l2Settings& settings) { return FormatV4l2Controls(settings.controls); }

// Always reports success: unreadable pairs are dropped by the parser instead of the whole value
// being refused.
bool SetControls(V4l2Settings& settings, std::string&& text) {
  settings.controls = ParseV4l2Controls(text);
  return true;
}

// The bounded fields give a range and kKeep for values outside it: the node index runs 0 to
// kV4l2MaxNodes - 1, each side 0 to kLargestSide.
constexpr SettingsField<V4l2Settings> kFields[] = {
    NumberField<&V4l2Settings::driverIndex>("VfWSelectedDevice", 0, kV4l2MaxNodes - 1, OutOfRange::kKeep),
    TextField<&V4l2Settings::deviceId>("V4L2Device", 256),
    NumberField<&V4l2Settings::fourcc>("V4L2PixelFormat"),
    NumberField<&V4l2Settings::width>("V4L2Width", 0, kLargestSide, OutOfRange::kKeep),
    NumberField<&V4l2Settings::height>("V4L2Height", 0, kLargestSide, OutOfRange::kKeep),
    NumberField<&V4l2Settings::intervalNumerator>("V4L2IntervalNum"),
    NumberField<&V4l2Settings::intervalDenominator>("V4L2IntervalDen"),
    TextFieldOf<V4l2Settings>("V4L2Controls", kControlsCapacity, &GetControls, &SetControls),
};

// Only text that is a whole number of the target type passes: trailing characters, an empty text
// or a value too large for `Number` fail.
template <typename Number>
bool ReadNumber(std::string_view text, Number& number) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number);
  return error == std::errc() && stop == end;
}

}  // namespace

std::string V4l2NodePath(int index) { return "/dev/video" + std::to_string(index); }

std::string V4l2DeviceId(const std::string& card, const std::string& busInfo) {
  return card + " @ " + busInfo;
}

// Pairs come out in ascending id order, as std::map iterates, with no trailing separator: {1: 5,
// 3: -2} gives "1=5;3=-2".
std::string FormatV4l2Controls(const std::map<std::uint32_t, std::int32_t>& controls) {
  std::string text;
  for (const auto& [id, value] : controls) {
    if (!text.empty()) text += ';';
    text += std::to_string(id) + '=' + std::to_string(value);
  }
  return text;
}

std::map<std::uint32_t, std::int32_t> ParseV4l2Controls(const std::string& text) {
  std::map<std::uint32_t, std::int32_t> controls;
  std::string_view rest(text);
  // Each pass cuts the text at the next ';', the last piece running to the end; empty pieces from
  // ";;" or a trailing ';' have no '=' and are skipped.
  while (!rest.empty()) {
    const std::size_t end = rest.find(';');
    const std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::size_t equals = pair.find('=');
    std::uint32_t id = 0;
    std::int32_t value = 0;
    // Both sides must read in full; a later pair with the same id overwrites an earlier one, so
    // "4=1;4=2" keeps 2.
    if (equals != std::string_view::npos && ReadNumber(pair.substr(0, equals), id) &&
        ReadNumber(pair.substr(equals + 1), value)) {
      controls[id] = value;
    }
  }
  return controls;
}

// `settings` is replaced only after the section was read; on failure it is left untouched.
bool LoadV4l2Settings(V4l2Settings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  V4l2Settings loaded = settings;
  LoadFields<V4l2Settings>(snapshot, kFields, loaded);
  // The size is taken as a pair or not at all.
  if ((loaded.width == 0) != (loaded.height == 0)) {
    loaded.width = settings.width;
    loaded.height = settings.height;
  }
  settings = std::move(loaded);
  return true;
}

// True only when the section was written.
bool SaveV4l2Settings(const V4l2Settings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields<V4l2Settings>(kFields, settings)) ==
         kSettingsOk;
}

}  // namespace korvan
