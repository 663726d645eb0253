/*
 * Stores the detection windows as four text values of the detection section, each holding one part
 * of every window: on-off flags and profile numbers as comma lists, start and stop times as
 * "HH:MM," slots. Number lists fill windows from the front and stop at the first unreadable item,
 * so later windows keep what they held. Times are read per fixed-width slot, so one bad time skips
 * only its own window. Loading a schedule rebuilds the profiles from the camera's profile file,
 * then reads the windows.
 */
#include "detect/detection_settings.h"

#include <charconv>
#include <cstdio>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/text_table.h"

namespace korvan {
namespace {

constexpr std::size_t kTimeFieldWidth = 5;   // "HH:MM"
constexpr std::size_t kTimeFieldStride = 6;  // "HH:MM,"

// Reads one integer at `pos`, leaving `pos` after it.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
  const char* first = text.data() + pos;
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc()) return false;
  pos += static_cast<std::size_t>(end - first);
  return true;
}

// Calls `apply(window, number)` for each leading comma-separated number of `text`.
template <typename Apply>
void ParseNumberList(std::string_view text, DetectionWindows& windows, Apply apply) {
  std::size_t pos = 0;
  // Window i reads the number after the i-th comma: "1,0,x" sets the first two windows and leaves
  // the rest as they were.
  for (std::size_t i = 0; i < windows.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != ',') return;
      ++pos;
    }
    int value = 0;
    if (!ReadNumber(text, pos, value)) return;
    apply(windows[i], value);
  }
}

// Reads exactly two decimal digits.
bool ReadTwoDigits(std::string_view text, int& value) {
  // Both characters must be digits, so " 9" or "9a" fail.
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') return false;
  value = (text[0] - '0') * 10 + (text[1] - '0');
  return true;
}

bool ParseTime(std::string_view field, TimeOfDay& time) {
  int hour = 0;
  int minute = 0;
  if (field.size() != kTimeFieldWidth || field[2] != ':') return false;
  if (!ReadTwoDigits(field.substr(0, 2), hour) || !ReadTwoDigits(field.substr(3, 2), minute)) return false;
  // Out of range, such as "24:00" or "12:60", leaves the window's time as it was.
  if (hour > 23 || minute > 59) return false;
  time = TimeOfDay{hour, minute};
  return true;
}

void ParseTimes(std::string_view text, DetectionWindows& windows, TimeOfDay DetectionWindow::*member) {
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // Slot i sits at 6 * i whatever the earlier slots hold: for "08:00,bad!!,17:30," the second
    // window keeps its time and the third gets 17:30.
    const std::size_t offset = i * kTimeFieldStride;
    // A text too short for a whole slot ends the parse; the last slot needs no trailing comma.
    if (text.size() < offset + kTimeFieldWidth) return;
    // The result is ignored: a bad slot leaves that window's time unchanged.
    ParseTime(text.substr(offset, kTimeFieldWidth), windows[i].*member);
  }
}

template <typename Field>
std::string FormatNumbers(const DetectionWindows& windows, Field field) {
  std::string text;
  // Every number is followed by a comma, the last one included: enabled then disabled gives
  // "1,0,", which the parser reads back.
  for (const DetectionWindow& w : windows) text += std::to_string(field(w)) + ",";
  return text;
}

std::string FormatTimes(const DetectionWindows& windows, TimeOfDay DetectionWindow::*member) {
  std::string text;
  for (const DetectionWindow& w : windows) {
    char field[16];
    // Zero-padded to two digits to fill the five-character slot ParseTime expects: 7:05 gives
    // "07:05,".
    std::snprintf(field, sizeof field, "%02d:%02d,", (w.*member).hour, (w.*member).minute);
    text += field;
  }
  return text;
}

}  // namespace

std::string FormatEnabled(const DetectionWindows& windows) {
  return FormatNumbers(windows, [](const DetectionWindow& w) { return w.enabled ? 1 : 0; });
}

std::string FormatSensitivity(const DetectionWindows& windows) {
  return FormatNumbers(windows, [](const DetectionWindow& w) { return w.profileIndex; });
}

std::string FormatStartTimes(const DetectionWindows& windows) { return FormatTimes(windows, &DetectionWindow::start); }
std::string FormatStopTimes(const DetectionWindows& windows) { return FormatTimes(windows, &DetectionWindow::stop); }

void ParseEnabled(std::string_view text, DetectionWindows& windows) {
  ParseNumberList(text, windows, [](DetectionWindow& w, int value) { w.enabled = value != 0; });
}

void ParseSensitivity(std::string_view text, DetectionWindows& windows) {
  ParseNumberList(text, windows, [](DetectionWindow& w, int value) { w.profileIndex = value; });
}

void ParseStartTimes(std::string_view text, DetectionWindows& windows) {
  ParseTimes(text, windows, &DetectionWindow::start);
}

void ParseStopTimes(std::string_view text, DetectionWindows& windows) {
  ParseTimes(text, windows, &DetectionWindow::stop);
}

namespace {

// Each stored text holds one part of all four windows.
template <void (*Parse)(std::string_view, DetectionWindows&)>
bool ParseInto(DetectionWindows& windows, std::string&& text) {
  // Always reports success; a text that stops reading leaves the windows past that point
  // unchanged.
  Parse(text, windows);
  return true;
}

constexpr SettingsField<DetectionWindows> kFields[] = {
    TextFieldOf<DetectionWindows>("Enabled", kDetectionValueCapacity, &FormatEnabled, &ParseInto<&ParseEnabled>),
    TextFieldOf<DetectionWindows>("Sensitivity", kDetectionValueCapacity, &FormatSensitivity,
                                  &ParseInto<&ParseSensitivity>),
    TextFieldOf<DetectionWindows>("StartTimes", kDetectionValueCapacity, &FormatStartTimes,
                                  &ParseInto<&ParseStartTimes>),
    TextFieldOf<DetectionWindows>("StopTimes", kDetectionValueCapacity, &FormatStopTimes, &ParseInto<&ParseStopTimes>),
};

}  // namespace

// When the section cannot be read, the windows stay as given.
void LoadDetectionWindows(DetectionWindows& windows, std::string_view appTitle) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(appTitle, kDetectionSection, snapshot, true) != kSettingsOk) return;
  LoadFields<DetectionWindows>(snapshot, kFields, windows);
}

// Returns the status code of the write, compared elsewhere against kSettingsOk.
int SaveDetectionWindows(const DetectionWindows& windows, std::string_view appTitle) {
  return WriteSettingsSection(appTitle, kDetectionSection, SaveFields<DetectionWindows>(kFields, windows));
}

ProfileNameTranslator TextTableTranslator(CTextTable* table) {
  // The given name is the starting text, which Lookup may replace; without a table it is returned
  // as is.
  return [table](const std::string& key, const std::string& name) {
    std::string text = name;
    if (table != nullptr) table->Lookup(key, text);
    return text;
  };
}

ProfileFileReadResult RebuildCameraProfiles(CProfileSchedule& schedule, const CKorvanApp& app) {
  // The profile file is chosen by the application directory and the camera index.
  return schedule.RebuildProfiles(ProfileFilePath(app.appDir, app.cameraIndex),
                                  TextTableTranslator(app.textTable.get()));
}

ProfileFileReadResult LoadProfileSchedule(CProfileSchedule& schedule, const CKorvanApp& app) {
  // Profiles are rebuilt before the windows are read, and the windows load even when the profile
  // file fails; the file result is what is returned.
  const ProfileFileReadResult result = RebuildCameraProfiles(schedule, app);
  LoadDetectionWindows(schedule.windows, app.appTitle);
  return result;
}

}  // namespace korvan
