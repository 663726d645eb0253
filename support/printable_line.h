#pragma once
// Text from translations, settings or files on its way to standard error or a log: one line of
// bounded length that cannot steer a terminal or forge further lines.
#include <cstddef>
#include <string>
#include <string_view>

namespace korvan {

inline constexpr std::size_t kMaxPrintedLineBytes = 1000;

// `text` with every control character (C0, DEL, and C1 written as UTF-8) turned into a space and,
// when longer than `maxBytes`, cut at a character boundary and ended with "...".
std::string PrintableLine(std::string_view text, std::size_t maxBytes = kMaxPrintedLineBytes);

}  // namespace korvan
