/*
 * Flattens a text into one printable line and bounds its length in bytes, marking a cut with dots.
 */
#include "support/printable_line.h"

namespace korvan {
namespace {

constexpr std::string_view kCutMark = "...";

bool IsContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string PrintableLine(std::string_view text, std::size_t maxBytes) {
  std::string line;
  line.reserve(text.size() < maxBytes ? text.size() : maxBytes);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      line.push_back(' ');
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      line.push_back(' ');  // U+0080 ... U+009F, which some terminals obey like escapes
      ++i;
    } else {
      line.push_back(static_cast<char>(c));
    }
  }
  if (line.size() <= maxBytes) return line;
  // Example: with maxBytes 10 and a 12-byte line, keep is 7, and seven bytes plus "..." make 10.
  // With maxBytes 2, keep is 0 and only ".." fits.
  std::size_t keep = maxBytes > kCutMark.size() ? maxBytes - kCutMark.size() : 0;
  // Never end inside a UTF-8 sequence.
  while (keep > 0 && IsContinuationByte(static_cast<unsigned char>(line[keep]))) --keep;
  // line[keep] is the first byte dropped and now starts a character, so the kept part ends on a
  // boundary; the dots may leave the line shorter than maxBytes.
  line.resize(keep);
  line.append(kCutMark.substr(0, maxBytes - keep < kCutMark.size() ? maxBytes - keep
                                                                   : kCutMark.size()));
  return line;
}

}  // namespace korvan
