#include "settings/settings_table.h"

namespace korvan {
namespace {

bool ContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

void CutText(std::string& text, std::size_t length, TextUnit unit) {
  if (unit == TextUnit::kBytes) {
    if (text.size() <= length) return;
    std::size_t end = length;
    while (end > 0 && ContinuationByte(text[end])) --end;
    text.resize(end);
    return;
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if (!ContinuationByte(text[i])) {
      if (count == length) {
        text.resize(i);
        return;
      }
      ++count;
    }
  }
}

}  // namespace korvan
