#pragma once
// Conversion specifiers of printf formats, so that a translated format is only used when it
// asks for the same arguments in the same order as the original.
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// Every specifier of `format` in order, as written: "%d", "%-5.2f", "%*s", "%lu", "%%". A "%"
// that does not begin a complete specifier yields the characters printf would consume for it.
std::vector<std::string> FormatSpecifiers(std::string_view format);

// True when both texts hold the same specifiers, written the same way, in the same order.
bool FormatSpecifiersMatch(std::string_view original, std::string_view translated);

}  // namespace korvan
