/*
 * Finds the station's camera option in a command line and reads its value with a saturating
 * atoi-style reader.
 */
#include "app/command_line.h"

#include <cctype>
#include <cstdint>

namespace korvan {
namespace {

// atoi-like reading that never overflows: out-of-range values saturate.
int ReadDecimal(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  std::int64_t value = 0;
  for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    value = value * 10 + (text[pos] - '0');
    // Capping at INT32_MAX + 1 stops the 64-bit value from growing further, and it still lets
    // "-2147483648" come out as INT32_MIN. "99999999999" returns INT32_MAX.
    if (value > INT32_MAX) value = std::int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

}  // namespace

std::optional<int> ParseCameraOption(std::string_view commandLine) {
  const std::size_t option = commandLine.find("/c");
  if (option == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = option + 3;  // "/c" and one separator character
  // "/c" at the very end, or followed by only one character, yields 0, the same as an empty value.
  if (valueStart >= commandLine.size()) return 0;
  std::string_view value = commandLine.substr(valueStart);
  if (const std::size_t nextOption = value.find('/'); nextOption != std::string_view::npos) {
    // "/c 12 /x" leaves "12 ", which reads as 12 because the reader stops at the blank.
    value = value.substr(0, nextOption);
  }
  return ReadDecimal(value);
}

}  // namespace korvan
