#pragma once
// What is burnt into pictures before they become JPEGs: the date and time in a seven-segment
// font at the lower right, and a logo bitmap at one of nine places. Kept in the "Image" section.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvan {

enum class DateOrder : std::uint32_t { kDayMonthYear = 0, kMonthDayYear = 1 };
enum class DigitSize : std::uint32_t { kSmall = 0, kNormal = 1 };
enum class LogoColumn : std::uint32_t { kLeft = 0, kCenter = 1, kRight = 2 };
enum class LogoRow : std::uint32_t { kTop = 0, kCenter = 1, kBottom = 2 };

// Longest logo file name kept; "BMPFile" is read into 512 bytes with the terminating NUL.
inline constexpr std::size_t kMaxLogoFileName = 511;

// Colours are stored red in the low byte, then green, then blue.
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kBlack = 0x000000;

// The station directory's "kvlogo.bmp".
std::string DefaultLogoFile();

struct ImageSettings {
  bool stampEnable = false;                            // "StampEnable"
  bool stampTransparent = true;                        // "StampTrans"
  DateOrder dateOrder = DateOrder::kDayMonthYear;      // "StampFormat"
  DigitSize digitSize = DigitSize::kSmall;             // "StampSize"
  std::uint32_t textColour = kWhite;                   // "TextColor"
  std::uint32_t backColour = kBlack;                   // "BackColor"
  std::string logoFile = DefaultLogoFile();            // "BMPFile"
  bool overlayEnable = false;                          // "Overlay"
  bool overlayTransparent = false;                     // "OverlayTransparent"
  LogoColumn logoColumn = LogoColumn::kRight;          // "OverlayHorizontal"
  LogoRow logoRow = LogoRow::kTop;                     // "OverlayVertical"

  bool operator==(const ImageSettings&) const = default;
};

// Reads the values that are present and usable; the others keep what `settings` holds. False
// when the settings section cannot be reached.
bool LoadImageSettings(ImageSettings& settings);
// Writes all eleven values; false when any could not be written.
bool SaveImageSettings(const ImageSettings& settings);

}  // namespace korvan
