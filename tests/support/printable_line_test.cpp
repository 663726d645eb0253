/*
 * Checks PrintableLine, which turns control characters (C0, DEL, and C1 written as UTF-8) into
 * single spaces. Text longer than the limit is cut to a prefix ending in "...", never inside a
 * UTF-8 character.
 */
#include "support/printable_line.h"

#include <gtest/gtest.h>

#include <string>

namespace korvan {
namespace {

TEST(PrintableLineTest, ControlCharactersBecomeSpacesAndLongTextIsCut) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  // A two-byte C1 sequence such as "\xC2\x9B" becomes one space. For cuts: "abcdefg" at limit 6
  // keeps 3 bytes plus "...". "ab€€" is 8 bytes, so at limit 7 only 4 bytes fit before the mark;
  // that would split the first €, so only "ab" is kept. At limit 2 only ".." fits.
  const Case cases[] = {
      {"plain text is kept", "camera 2: no signal", 1000, "camera 2: no signal"},
      {"UTF-8 is kept", "K\xC3\xA4mera \xE2\x82\xAC", 1000, "K\xC3\xA4mera \xE2\x82\xAC"},
      {"line breaks cannot forge a line", "a\nkorvan: b\r\n", 1000, "a korvan: b  "},
      {"terminal escapes lose their ESC", "\x1B]0;title\x07x\x1B[2J", 1000, " ]0;title x [2J"},
      {"tab, NUL and DEL", std::string("a\tb\0c\x7F", 6), 1000, "a b c "},
      {"C1 controls written as UTF-8", "a\xC2\x9B" "31mb\xC2\x85", 1000, "a 31mb "},
      {"a character just above C1 is kept", "\xC2\xA0", 1000, "\xC2\xA0"},
      {"exactly the limit is not cut", "abcdef", 6, "abcdef"},
      {"one over the limit is cut with a mark", "abcdefg", 6, "abc..."},
      {"a cut never splits a character", "ab\xE2\x82\xAC\xE2\x82\xAC", 7, "ab..."},
      {"a tiny limit still holds", "abcdef", 2, ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = PrintableLine(c.text, c.maxBytes);
    EXPECT_EQ(line, c.expected);
    // The mark counts toward the limit, so no result is ever longer than maxBytes.
    EXPECT_LE(line.size(), c.maxBytes);
  }
  // Without an explicit limit, kMaxPrintedLineBytes applies.
  EXPECT_EQ(PrintableLine(std::string(5000, 'x')).size(), kMaxPrintedLineBytes);
}

}  // namespace
}  // namespace korvan
