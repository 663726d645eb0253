/*
 * Holds the fixed table of twelve button rows and the drawing order, and turns an optional
 * buttons.txt into a SkinLayout: LoadSkinLayout starts from DefaultSkinLayout and lets
 * ApplySkinLayoutText overwrite entries, which SkinButtonPosition then resolves into window
 * coordinates. Parsing never fails as a whole; each entry keeps its defaults for whatever the text
 * does not supply.
 */
#include "station/skin_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "support/station_file.h"

namespace korvan {

// The index in this table is the index into SkinLayout::buttons and into the window's button
// array, so reordering rows changes which buttons.txt entry each button reads.
const std::array<SkinButtonRow, kSkinButtonCount> kSkinButtonRows = {{
    {"Sound", kCmdSound, "sound.jpg", 110, 60, SkinButtonKind::kPlain, "Stop sound", ""},
    {"Pref", kCmdPreferences, "pref.jpg", 20, 295, SkinButtonKind::kPlain, "Preferences", ""},
    {"archive", kCmdDevices, "devices.jpg", 91, 295, SkinButtonKind::kPlain, "Devices", ""},
    {"Alarm C", kCmdClearAlarm, "clear.jpg", 170, 206, SkinButtonKind::kPlain, "Clear alarm", ""},
    {"Help", kCmdViewSettings, "help.jpg", 104, 128, SkinButtonKind::kPlain, "View settings", ""},
    {"main page", kCmdMainPage, "web.jpg", 22, 118, SkinButtonKind::kPlain, "View main page", ""},
    {"motD", kCmdMotion, "motion.jpg", 15, 206, SkinButtonKind::kTwoSets, "Disable detection",
     "Enable detection"},
    {"Alarm", kCmdAlarmSettings, "alarm.jpg", 162, 295, SkinButtonKind::kPlain, "Alarm settings",
     ""},
    {"live", kCmdLive, "live.jpg", 119, 14, SkinButtonKind::kPlain, "Live image", ""},
    {"start", kCmdStart, "start.jpg", 13, 17, SkinButtonKind::kTwoSets, "Start", "Stop"},
    {"logs", kCmdLogs, "log.jpg", 170, 128, SkinButtonKind::kPlain, "Logs", ""},
    {"Status", kCmdStatus, "status.jpg", 85, 200, SkinButtonKind::kIndicator, "", ""},
}};

// Later buttons are painted over earlier ones where they overlap.
const std::array<int, kSkinButtonCount> kSkinDrawingOrder = {
    kCmdStatus, kCmdStart,       kCmdLogs,     kCmdLive,       kCmdSound,      kCmdPreferences,
    kCmdMotion, kCmdMainPage,    kCmdViewSettings, kCmdClearAlarm, kCmdDevices, kCmdAlarmSettings};

namespace {

// One "%d" of scanf: blanks, an optional sign, digits. A number out of range counts as unread.
bool ReadNumber(std::string_view text, std::size_t& pos, int& value) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
  // Example: " +12,7" skips the blank and the '+', parses 12 and leaves pos on the comma.
  std::size_t start = pos;
  if (start < text.size() && text[start] == '+') ++start;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // from_chars takes a leading '-' itself but refuses "+-5" as scanf does.
  if (start != pos && start < text.size() && text[start] == '-') return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(first, last, parsed);
  if (error != std::errc()) return false;
  pos = static_cast<std::size_t>(end - text.data());
  value = parsed;
  return true;
}

// The clamp leaves -1 as it is, so kSkinKeepPosition passes through; 40000 becomes 32767.
int BoundCoordinate(int value) { return std::clamp(value, -kMaxSkinCoordinate, kMaxSkinCoordinate); }

// "%d,%d": the first number, then a comma right after it, then the second number.
void ReadPosition(std::string_view text, SkinEntry& entry) {
  std::size_t pos = 0;
  int x = 0;
  if (!ReadNumber(text, pos, x)) return;
  entry.x = BoundCoordinate(x);
  // x is already stored, so "15 ,20" or "15" alone moves x and leaves y at its previous value.
  if (pos >= text.size() || text[pos] != ',') return;
  ++pos;
  int y = 0;
  if (ReadNumber(text, pos, y)) entry.y = BoundCoordinate(y);
}

bool AcceptableName(std::string_view name) {
  return name.size() <= kMaxSkinNameLength && name.find('/') == std::string_view::npos;
}

}  // namespace

int SkinRowIndex(int id) {
  for (std::size_t i = 0; i < kSkinButtonRows.size(); ++i) {
    if (kSkinButtonRows[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

SkinLayout DefaultSkinLayout() {
  SkinLayout layout;
  for (std::size_t i = 0; i < kSkinButtonCount; ++i) {
    layout.buttons[i] = {kSkinButtonRows[i].picture, kSkinButtonRows[i].x, kSkinButtonRows[i].y};
  }
  return layout;
}

void ApplySkinLayoutText(std::string_view text, SkinLayout& layout) {
  std::string_view rest = text;
  for (SkinEntry& entry : layout.buttons) {
    const std::size_t open = rest.find('[');
    // Both searches start afresh in the text still unread, taking the first '[' and the first ']'
    // in it.
    const std::size_t close = rest.find(']');
    if (open == std::string_view::npos || close == std::string_view::npos) return;
    // When ']' comes first the entry is skipped, but the text up to that ']' is still consumed, so
    // the stray bracket is not seen again.
    if (open < close) {
      const std::string_view name = rest.substr(open + 1, close - open - 1);
      if (AcceptableName(name)) {
        entry.picture = std::string(name);
        // One separator character after "]" is skipped, whatever it is.
        if (close + 2 <= rest.size()) ReadPosition(rest.substr(close + 2), entry);
      }
    }
    rest.remove_prefix(close + 1);
  }
  // The thirteenth bracketed name, if any, names the background; text with fewer than twelve
  // entries returned earlier and leaves the default background.
  const std::size_t open = rest.find('[');
  const std::size_t close = rest.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return;
  const std::string_view name = rest.substr(open + 1, close - open - 1);
  if (AcceptableName(name)) layout.background = std::string(name);
}

SkinLayout LoadSkinLayout(const std::string& skinDir) {
  SkinLayout layout = DefaultSkinLayout();
  std::string text;
  if (ReadStationFile(skinDir + kSkinLayoutFile, text, kMaxSkinLayoutFileBytes)) {
    ApplySkinLayoutText(text, layout);
  }
  return layout;
}

std::string SkinDirectory(const std::string& appDir) { return appDir + "skin/"; }

void SkinButtonPosition(const SkinLayout& layout, std::size_t index, int& x, int& y) {
  const SkinEntry& entry = layout.buttons[index];
  // Either coordinate at -1 drops both: an entry at (-1, 50) puts the button at the row's default
  // x and y.
  if (entry.x == kSkinKeepPosition || entry.y == kSkinKeepPosition) {
    x = kSkinButtonRows[index].x;
    y = kSkinButtonRows[index].y;
  } else {
    x = entry.x;
    y = entry.y;
  }
}

}  // namespace korvan
