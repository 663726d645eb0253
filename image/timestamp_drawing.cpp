/*
 * Turns a StampTime into a date line and a time line and draws them in the seven-segment font near
 * the lower right corner of a BGR picture. DrawTimestamp takes the font and colours from the
 * settings. DrawText steps one font width per character, and DrawCharacter clips each cell to the
 * picture, so no pixel outside it is written. A character with no segments is still filled with
 * the background when the stamp is not transparent.
 */
#include "image/timestamp_drawing.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "image/seven_segment_font.h"

namespace korvan {
namespace {

// Offsets of the date from the lower right corner of the picture.
constexpr int kStampLeftOffset = 110;
constexpr int kDateTopOffset = 50;
constexpr int kTimeBottomGap = 4;

struct Bgr {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
};

// Stored colours hold red in the low byte, then green and blue.
Bgr FromStoredColour(std::uint32_t colour) {
  // The stored red low byte lands in r: 0x0000FF gives b 0, g 0, r 255.
  return {static_cast<std::uint8_t>(colour >> 16), static_cast<std::uint8_t>(colour >> 8),
          static_cast<std::uint8_t>(colour)};
}

void Put(std::uint8_t* pixel, Bgr colour) {
  pixel[0] = colour.b;
  pixel[1] = colour.g;
  pixel[2] = colour.r;
}

struct TextStyle {
  const DigitFont& font;
  Bgr text;
  Bgr back;
  bool transparent;
};

void DrawCharacter(BgrView surface, const TextStyle& style, int left, int top, char character) {
  const std::uint8_t mask = SegmentMask(character);
  const DigitFont& font = style.font;
  // Only the part of the cell inside the picture is visited.
  const int firstRow = std::max(0, -top);
  // Clipping bounds: a cell with top = -3 starts at its row 3, and a cell whose top is 5 rows
  // above the bottom draws only 5 rows. An empty range skips the cell.
  const int endRow = std::min(font.height, surface.height - top);
  const int firstColumn = std::max(0, -left);
  const int endColumn = std::min(font.width, surface.width - left);
  for (int row = firstRow; row < endRow; ++row) {
    std::uint8_t* line = surface.Row(top + row);
    for (int column = firstColumn; column < endColumn; ++column) {
      std::uint8_t* pixel = line + static_cast<std::ptrdiff_t>(left + column) * 3;
      if ((font.Cell(row, column) & mask) != 0) {
        Put(pixel, style.text);
      } else if (!style.transparent) {
        Put(pixel, style.back);
      }
    }
  }
}

void DrawText(BgrView surface, const TextStyle& style, int left, int top, const std::string& text) {
  for (char character : text) {
    DrawCharacter(surface, style, left, top, character);
    // Advances even past the right edge; later characters are then clipped away.
    left += style.font.width;
  }
}

}  // namespace

StampTime LocalStampTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills this local struct, so threads that stamp at once do not share localtime's
  // static result.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string StampDateText(const StampTime& time, DateOrder order) {
  const bool dayFirst = order == DateOrder::kDayMonthYear;
  char text[48];
  // Forty-eight bytes hold three ints of up to 11 characters each plus two separators, so nothing
  // is cut off.
  std::snprintf(text, sizeof text, "%02d;%02d;%04d", dayFirst ? time.day : time.month,
                dayFirst ? time.month : time.day, time.year);
  return text;
}

std::string StampTimeText(const StampTime& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour, time.minute, time.second);
  return text;
}

void DrawTimestamp(BgrView surface, const ImageSettings& settings, const StampTime& time) {
  if (surface.pixels == nullptr || surface.width <= 0 || surface.height <= 0) return;
  const TextStyle style{FontFor(settings.digitSize), FromStoredColour(settings.textColour),
                        FromStoredColour(settings.backColour), settings.stampTransparent};
  // On a 640 x 480 picture with the 9 x 18 font, the date starts at (530, 430) and the time at
  // (548, 458).
  const int left = surface.width - kStampLeftOffset;
  DrawText(surface, style, left, surface.height - kDateTopOffset, StampDateText(time, settings.dateOrder));
  DrawText(surface, style, left + 2 * style.font.width,
           surface.height - style.font.height - kTimeBottomGap, StampTimeText(time));
}

}  // namespace korvan
