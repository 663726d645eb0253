#include "support/format_specifiers.h"

namespace korvan {
namespace {

constexpr std::string_view kFlags = "-+ #0'";
constexpr std::string_view kLengthModifiers = "hlLqjzZt";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the specifier that starts with the '%' at `start`.
std::size_t SpecifierLength(std::string_view format, std::size_t start) {
  std::size_t i = start + 1;
  const auto at = [&](std::string_view set) {
    return i < format.size() && set.find(format[i]) != std::string_view::npos;
  };
  const auto skipDigits = [&] {
    while (i < format.size() && IsDigit(format[i])) ++i;
  };
  if (i < format.size() && format[i] == '%') return 2;
  // Optional argument position "n$".
  std::size_t digitsEnd = i;
  while (digitsEnd < format.size() && IsDigit(format[digitsEnd])) ++digitsEnd;
  if (digitsEnd > i && digitsEnd < format.size() && format[digitsEnd] == '$') i = digitsEnd + 1;
  // A width or precision is digits, or "*" with an optional argument position "*n$".
  const auto skipAmount = [&] {
    if (i < format.size() && format[i] == '*') {
      ++i;
      skipDigits();
      if (i < format.size() && format[i] == '$') ++i;
    } else {
      skipDigits();
    }
  };
  while (at(kFlags)) ++i;
  skipAmount();
  if (i < format.size() && format[i] == '.') {
    ++i;
    skipAmount();
  }
  while (at(kLengthModifiers)) ++i;
  // The conversion character, or whatever stands there in a malformed specifier.
  if (i < format.size()) ++i;
  return i - start;
}

}  // namespace

std::vector<std::string> FormatSpecifiers(std::string_view format) {
  std::vector<std::string> specifiers;
  for (std::size_t i = format.find('%'); i != std::string_view::npos; i = format.find('%', i)) {
    const std::size_t length = SpecifierLength(format, i);
    specifiers.emplace_back(format.substr(i, length));
    i += length;
  }
  return specifiers;
}

bool FormatSpecifiersMatch(std::string_view original, std::string_view translated) {
  return FormatSpecifiers(original) == FormatSpecifiers(translated);
}

}  // namespace korvan
