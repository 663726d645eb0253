/*
 * Converts between a 32-bit four-character code and its text, first character in the lowest byte.
 */
#include "capture/fourcc.h"

namespace korvan {

std::string FourccText(std::uint32_t fourcc) {
  std::string text;
  for (int shift = 0; shift < 32; shift += 8) {
    const auto c = static_cast<char>((fourcc >> shift) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

std::uint32_t MakeFourcc(std::string_view text) {
  std::uint32_t fourcc = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // "RGB" gives the same code as "RGB "; characters past the fourth are ignored.
    const auto byte = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    fourcc |= std::uint32_t{byte} << (8 * i);
  }
  return fourcc;
}

}  // namespace korvan
