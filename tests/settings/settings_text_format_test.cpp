/*
 * Tests the conversion between a SettingsDocument and the registry export text form.
 * FormatSettingsText writes a REGEDIT4 line followed by one bracketed header per key below the
 * application's key path. ReadSettingsText merges such text into an existing document, or refuses
 * it with a line-numbered error and leaves the document unchanged. Round trips, the exact written
 * form, lenient reading of hand edits, the two deletion forms, malformed lines and name length
 * limits are checked in turn.
 */
#include "settings/settings_text_format.h"

#include <gtest/gtest.h>

#include <ostream>

namespace korvan {
namespace {

using namespace std::string_literals;

constexpr std::string_view kApp = "Tessaro 3.0";

// Builds a document with hard content for the text form. It has an empty value name, names and
// keys containing quotes, backslashes, brackets and control bytes, and values holding quotes, line
// breaks, a NUL byte, control bytes, multi-byte text, surrounding blanks and text that looks like
// header or comment syntax.
SettingsDocument AwkwardDocument() {
  SettingsDocument doc;
  // The empty path names the application's own key.
  doc.CreateKey("");
  auto& root = doc.FindKey("")->values;
  root["Version"] = "V3.0_S"s;
  root[""] = "default value"s;
  root["DontShowMinMsg"] = 1u;
  // Creating a nested path also makes its parent, which the FindKey of Alarm below relies on.
  doc.CreateKey("Alarm\\Empty");
  doc.CreateKey("Odd ] name \\Deeper");
  auto& alarm = doc.FindKey("Alarm")->values;
  alarm["AlarmType"] = 30u;
  alarm["Zero"] = 0u;
  alarm["Max"] = 0xFFFFFFFFu;
  alarm["Empty"] = ""s;
  alarm["Quotes"] = "say \"hi\" \\ and end\\"s;
  alarm["Lines"] = "one\ntwo\r\nthree\r"s;
  alarm["Tab"] = "a\tb"s;
  // The s suffix keeps the bytes after the NUL; a plain C string would end at it.
  alarm["Nul"] = "nul\0inside"s;
  alarm["Controls"] = "\x01\x1f\x7f\x1b"s;
  alarm["Utf8"] = "caf\xC3\xA9 \xE2\x82\xAC"s;
  alarm["Blanks"] = "  both ends  "s;
  alarm["LooksLikeSyntax"] = "[HKEY_x]\n;c\n\"=-\\x41 \\n"s;
  alarm["we\"ird\\name=\x01"] = "x"s;
  return doc;
}

TEST(SettingsTextFormat, RoundTripKeepsEveryByteTypeAndKey) {
  const SettingsDocument doc = AwkwardDocument();
  const std::string text = FormatSettingsText(kApp, doc);

  SettingsDocument back;
  std::string error;
  // The text is printed on failure so the offending line can be found.
  ASSERT_TRUE(ReadSettingsText(text, kApp, back, error)) << error << "\n" << text;
  EXPECT_EQ(back, doc);
  // A second write is identical: the form is stable.
  EXPECT_EQ(FormatSettingsText(kApp, back), text);
}

TEST(SettingsTextFormat, WritesTheRegistryExportForm) {
  SettingsDocument doc;
  doc.CreateKey("Alarm\\Empty");
  doc.FindKey("")->values["Version"] = "V3.0_S"s;
  doc.FindKey("Alarm")->values["AlarmType"] = 30u;
  doc.FindKey("Alarm")->values["Path"] = "a\\b \"c\"\n"s;
  // Strings are written with backslash escapes for backslash, quote and newline, and numbers as
  // dword with 8 lower-case hex digits, so 30 becomes 0000001e. The value-less key Alarm\Empty
  // still gets its header.
  EXPECT_EQ(FormatSettingsText(kApp, doc),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n"
            "\"Version\"=\"V3.0_S\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
            "\"AlarmType\"=dword:0000001e\n"
            "\"Path\"=\"a\\\\b \\\"c\\\"\\n\"\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm\\Empty]\n");
  // A key that does not exist yet still shows its own header.
  EXPECT_EQ(FormatSettingsText(kApp, SettingsDocument()),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n");
}

TEST(SettingsTextFormat, ReadsHandEditsLeniently) {
  SettingsDocument doc;
  doc.CreateKey("Alarm");
  doc.FindKey("Alarm")->values["SMTPSubject"] = "old"s;
  // The hand edits accepted here are leading bytes before REGEDIT4, CRLF endings, blank and
  // comment lines with leading spaces, and a header padded with blanks and spelled in another
  // case. Blanks around the equals sign, DWORD in capitals with fewer than 8 digits, and @ for the
  // unnamed value are accepted too.
  const std::string text =
      "\xEF\xBB\xBF"
      "REGEDIT4\r\n"
      "\r\n"
      "; a comment\r\n"
      "  [hkey_current_user\\software\\quendra\\TESSARO 3.0\\alarm]  \r\n"
      "   ; indented comment\n"
      "\"smtpsubject\" = \"new\"\r\n"
      "\"Short\"=DWORD:1E\n"
      "\"One\"=dword:1\n"
      "@=\"def\"\n";
  std::string error;
  ASSERT_TRUE(ReadSettingsText(text, kApp, doc, error)) << error;
  const auto& values = doc.FindKey("Alarm")->values;
  // There are four values: the existing SMTPSubject, now "new", plus Short, One and the unnamed
  // value. The lower-case smtpsubject matched the stored name instead of adding a fifth.
  ASSERT_EQ(values.size(), 4u);
  // The stored spellings of key and value names are kept.
  EXPECT_EQ(doc.Keys().rbegin()->first, "Alarm");
  EXPECT_EQ(values.begin()->first, "");
  EXPECT_EQ(values.find("SMTPSubject")->first, "SMTPSubject");
  EXPECT_EQ(values.at("SMTPSubject"), SettingsValue("new"s));
  // DWORD:1E reads as 30, the same number the written form shows as 0000001e.
  EXPECT_EQ(values.at("Short"), SettingsValue(30u));
  EXPECT_EQ(values.at("One"), SettingsValue(1u));
  EXPECT_EQ(values.at(""), SettingsValue("def"s));
}

TEST(SettingsTextFormat, AppliesDeletionForms) {
  SettingsDocument doc;
  doc.CreateKey("Alarm\\Sub");
  doc.CreateKey("Capture");
  doc.FindKey("Alarm")->values["A"] = 1u;
  doc.FindKey("Capture")->values["Keep"] = 1u;
  doc.FindKey("Capture")->values["Drop"] = 2u;
  // The minus header removes Alarm together with Alarm\Sub. "Drop"=- removes one value, and
  // removing the absent NeverThere is no error.
  const std::string text =
      "REGEDIT4\n"
      "[-HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
      "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Capture]\n"
      "\"Drop\"=-\n"
      "\"NeverThere\"=-\n";
  std::string error;
  ASSERT_TRUE(ReadSettingsText(text, kApp, doc, error)) << error;
  EXPECT_FALSE(doc.HasKey("Alarm"));
  EXPECT_FALSE(doc.HasKey("Alarm\\Sub"));
  EXPECT_EQ(doc.FindKey("Capture")->values.size(), 1u);
  EXPECT_TRUE(doc.FindKey("Capture")->values.contains("Keep"));
}

struct MalformedCase {
  const char* text;
  const char* line;
  const char* reason;
};

// Lets the test framework print a case by its expected line and reason instead of raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.line << " " << c.reason; }

class SettingsTextFormatMalformed : public testing::TestWithParam<MalformedCase> {};

// Each case starts from a document holding one value. The final equality shows that a refused text
// changes nothing, even where valid lines came before the bad one.
TEST_P(SettingsTextFormatMalformed, IsRefusedNamingTheLineAndChangesNothing) {
  SettingsDocument doc;
  doc.CreateKey("Alarm");
  doc.FindKey("Alarm")->values["Kept"] = 7u;
  const SettingsDocument before = doc;
  std::string error;
  EXPECT_FALSE(ReadSettingsText(GetParam().text, kApp, doc, error));
  // rfind from position 0 checks that the error begins with the expected line prefix.
  EXPECT_EQ(error.rfind(GetParam().line, 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(doc, before);
}

#define KEY "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
// A header with " CAM1" appended, another hive, or the vendor key above the application key is
// refused as not part of it. A doubled or trailing backslash leaves an empty key name.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsTextFormatMalformed,
    testing::Values(
        MalformedCase{"", "line 1:", "REGEDIT4"},
        MalformedCase{"Windows Registry Editor Version 5.00\n", "line 1:", "REGEDIT4"},
        MalformedCase{"REGEDIT4\n\"A\"=dword:1\n", "line 2:", "before any key header"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=\"open\n", "line 3:", "not closed with a quote"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=\"C:\\path\"\n", "line 3:", "unknown escape \\p"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=\"\\x4\"\n", "line 3:", "two hex digits"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=\"x\" trailing\n", "line 3:", "after the closing quote"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=dword:123456789\n", "line 3:", "1 to 8 hex digits"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=dword:12g4\n", "line 3:", "1 to 8 hex digits"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=dword:\n", "line 3:", "1 to 8 hex digits"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=hex:01,02\n", "line 3:", "unsupported value type \"hex\""},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"=12\n", "line 3:", "must be"},
        MalformedCase{"REGEDIT4\n" KEY "\"A\"\n", "line 3:", "missing '='"},
        MalformedCase{"REGEDIT4\n" KEY "A=1\n", "line 3:", "expected a [key] header"},
        MalformedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm\n", "line 2:", "not closed"},
        MalformedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\\\A]\n", "line 2:", "empty"},
        MalformedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\A\\]\n", "line 2:", "empty"},
        MalformedCase{"REGEDIT4\n\n[-HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n\"A\"=dword:1\n",
                      "line 4:", "inside a key deletion"},
        MalformedCase{"REGEDIT4\n" KEY "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1\\Alarm]\n",
                      "line 3:", "is not part of"},
        MalformedCase{"REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Quendra\\Tessaro 3.0]\n", "line 2:", "is not part of"},
        MalformedCase{"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra]\n", "line 2:", "is not part of"}));
#undef KEY

TEST(SettingsTextFormat, RefusesOverlongNames) {
  SettingsDocument doc;
  std::string error;
  // A single key name of 256 characters is refused; 255 is the longest accepted.
  const std::string longKey = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\" + std::string(256, 'k') + "]\n";
  EXPECT_FALSE(ReadSettingsText(longKey, kApp, doc, error));
  EXPECT_NE(error.find("longer than 255"), std::string::npos) << error;

  const std::string fits = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\" + std::string(255, 'k') + "]\n";
  EXPECT_TRUE(ReadSettingsText(fits, kApp, doc, error)) << error;

  // A huge key of another program is refused in one short line, not echoed whole.
  std::string foreign = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Other";
  // Ten thousand levels make a header of about 20,000 characters, which the error must not quote
  // in full.
  for (int i = 0; i < 10000; ++i) foreign += "\\a";
  EXPECT_FALSE(ReadSettingsText(foreign + "]\n", kApp, doc, error));
  EXPECT_NE(error.find("is not part of"), std::string::npos);
  EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
}

}  // namespace
}  // namespace korvan
