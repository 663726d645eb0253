#pragma once
// The main window's face: twelve picture buttons on a background picture, all JPEG files in the
// skin directory. "buttons.txt" there may rename the pictures and move the buttons:
//   [sound.jpg] 110,60   ...twelve such entries in row order...   [background.jpg]
// The n-th bracketed name belongs to the n-th row; one character after "]" is skipped and the
// position is read as "%d,%d". Anything the file does not say keeps the row's default.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace korvan {

enum class SkinButtonKind {
  kPlain,      // frames 1..5
  kIndicator,  // a lamp: shows its states, never hot or pressed, no tip
  kTwoSets,    // frames 1..5 plus the alternate set 6..10
};

struct SkinButtonRow {
  const char* control;       // the control's name, e.g. "Sound"
  int id;                    // command id posted on a click
  const char* picture;       // default picture file
  int x;                     // default top-left corner in the window's client area
  int y;
  SkinButtonKind kind;
  const char* tip;           // "" = no tip
  const char* alternateTip;  // tip of the alternate set, "" = none
};

inline constexpr std::size_t kSkinButtonCount = 12;
inline constexpr const char* kSkinLayoutFile = "buttons.txt";
// Larger layout files are refused: thirteen names and positions take a few hundred bytes.
inline constexpr std::int64_t kMaxSkinLayoutFileBytes = 64 * 1024;
inline constexpr const char* kDefaultSkinBackground = "background.jpg";
// Longer names in "buttons.txt" are refused and the entry keeps its default.
inline constexpr std::size_t kMaxSkinNameLength = 127;
// A coordinate of -1 keeps the row's default place and only the size follows the picture.
inline constexpr int kSkinKeepPosition = -1;
// Coordinates are brought within +-kMaxSkinCoordinate, far beyond any window yet small enough
// that a button's corner plus its size never overflows.
inline constexpr int kMaxSkinCoordinate = 32767;

// Command ids of the buttons.
inline constexpr int kCmdSound = 1146;
inline constexpr int kCmdPreferences = 1103;
inline constexpr int kCmdDevices = 1101;
inline constexpr int kCmdClearAlarm = 1021;
inline constexpr int kCmdViewSettings = 1020;
inline constexpr int kCmdMainPage = 1140;
inline constexpr int kCmdMotion = 1002;
inline constexpr int kCmdAlarmSettings = 1136;
inline constexpr int kCmdLive = 1001;
inline constexpr int kCmdStart = 1007;
inline constexpr int kCmdLogs = 1019;
inline constexpr int kCmdStatus = 1149;

// The rows in the order of "buttons.txt".
extern const std::array<SkinButtonRow, kSkinButtonCount> kSkinButtonRows;
// Command ids in the order the buttons are drawn over the background.
extern const std::array<int, kSkinButtonCount> kSkinDrawingOrder;

// Index of the row with command id `id`, or -1.
int SkinRowIndex(int id);

struct SkinEntry {
  std::string picture;
  int x = 0;
  int y = 0;
};

struct SkinLayout {
  std::array<SkinEntry, kSkinButtonCount> buttons;
  std::string background = kDefaultSkinBackground;
};

SkinLayout DefaultSkinLayout();

// Applies the text of a "buttons.txt" to `layout`. A name longer than kMaxSkinNameLength, one
// holding '/' (a file outside the skin directory) or an entry whose "]" comes before its "[" is
// refused: that entry keeps its default picture and position.
void ApplySkinLayoutText(std::string_view text, SkinLayout& layout);

// The defaults with `skinDir` + "buttons.txt" applied when that file can be read.
SkinLayout LoadSkinLayout(const std::string& skinDir);

// "skin/" under the station directory `appDir` (which ends in '/').
std::string SkinDirectory(const std::string& appDir);

// Where row `index` of `layout` goes: the entry's position, or the row's default when either
// coordinate is kSkinKeepPosition.
void SkinButtonPosition(const SkinLayout& layout, std::size_t index, int& x, int& y);

}  // namespace korvan
