#pragma once
// The two seven-segment digit fonts of the timestamp. Every pixel of a character cell holds the
// segment bits it belongs to; a pixel is lit when it shares a bit with the character's mask.
#include <cstdint>

#include "image/image_settings.h"

namespace korvan {

// Segment bits of the masks and cells.
enum SegmentBit : std::uint8_t {
  kSegmentTop = 0x01,
  kSegmentUpperLeft = 0x02,
  kSegmentUpperRight = 0x04,
  kSegmentMiddle = 0x08,
  kSegmentLowerRight = 0x10,
  kSegmentLowerLeft = 0x20,
  kSegmentBottom = 0x40,
  kSegmentColon = 0x80,
};

struct DigitFont {
  int width = 0;
  int height = 0;
  const std::uint8_t* cells = nullptr;  // height rows of width segment values

  std::uint8_t Cell(int row, int column) const { return cells[row * width + column]; }
};

// 9 x 18 pixels for "Small digits", 10 x 21 for "Normal digits".
const DigitFont& FontFor(DigitSize size);

// Segments of '0'..'9', ':' (colon dots) and ';' (a dash); 0 (nothing lit) for anything else.
std::uint8_t SegmentMask(char character);

}  // namespace korvan
