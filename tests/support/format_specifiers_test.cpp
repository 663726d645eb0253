/*
 * Tests FormatSpecifiers, which lists each printf-style specifier exactly as written, including
 * flags, width, precision, length, positional index, "%%" and a lone trailing "%". It also tests
 * FormatSpecifiersMatch, which accepts a translation only when both lists are equal and in the
 * same order.
 */
#include "support/format_specifiers.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(FormatSpecifiersTest, ListsSpecifiersAsWritten) {
  EXPECT_EQ(FormatSpecifiers("OK (%d)"), (std::vector<std::string>{"%d"}));
  EXPECT_EQ(FormatSpecifiers("%-5.2f%% of %s, %lu/%*d %1$s %.*s"),
            (std::vector<std::string>{"%-5.2f", "%%", "%s", "%lu", "%*d", "%1$s", "%.*s"}));
  EXPECT_EQ(FormatSpecifiers("no specifiers"), std::vector<std::string>{});
  // A "%" at the very end, with nothing after it, is still reported as a specifier of its own.
  EXPECT_EQ(FormatSpecifiers("ends in %"), (std::vector<std::string>{"%"}));
}

TEST(FormatSpecifiersTest, MatchesOnlySameSpecifiersInSameOrder) {
  struct Case {
    const char* original;
    const char* translated;
    bool match;
  };
  // Only the specifiers are compared. "%5.2f %%" matches "%5.2f%%" despite the added space, and
  // "plain" has no specifiers at all. "%.2f" fails against "%5.2f" because the written text
  // differs, not the argument type.
  const Case cases[] = {
      {"OK (%d)", "Gut (%d)", true},
      {"Camera %d of %s", "Kamera %d von %s", true},
      {"%5.2f%%", "%5.2f %%", true},
      {"plain", "schlicht", true},
      {"Camera %d of %s", "%s: Kamera %d", false},  // swapped arguments
      {"OK (%d)", "OK (%s)", false},                // other type
      {"OK (%d)", "OK", false},                     // argument dropped
      {"OK", "OK (%d)", false},                     // argument added
      {"%d", "%ld", false},                         // other width of argument
      {"%d", "%*d", false},                         // extra argument for the width
      {"%d", "%n", false},
      {"100%%", "100%", false},
      {"%5.2f", "%.2f", false},  // written differently: not trusted
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatSpecifiersMatch(c.original, c.translated), c.match)
        << c.original << " / " << c.translated;
  }
}

}  // namespace
}  // namespace korvan
