/*
 * Checks the conversion between text records and the editable plain format, in which each line
 * holds one record written ;key;text; with line breaks and backslashes escaped. PlainToTexts reads
 * leniently around records but refuses the whole file for a bad line, reporting its number counted
 * from 1 and leaving the output untouched. TextsToPlain and PlainToTexts give back the same bytes
 * both ways. The last test passes imported records through CTextTable's file encoding to show the
 * table finds them.
 */
#include "app/texts_transfer.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "support/text_table.h"

namespace korvan {
namespace {

// Records as the station's table holds them: line breaks inside texts, backslashes, text in
// other scripts, an empty text and a duplicate key (the first one counts).
const TextRecords kTable = {
    {"Dialog-Alarm settings", "Alarmeinstellungen"},
    {"Message-Two lines", "Zwei\r\nZeilen"},
    {"Global-Path", "C:\\Tessaro\\n is not a line break"},
    {"Dialog-Select Capture Device", "Выбор устройства захвата"},
    {"Alarm settings-", ""},
    {"Dialog-Alarm settings", "second, never used"},
};

TEST(TextsTransfer, PlainTextRoundTripKeepsEveryRecordAndEveryByte) {
  const std::string plain = TextsToPlain(kTable);
  // The first two lines show the record form and CR LF written as the escapes \r\n.
  EXPECT_EQ(plain.substr(0, plain.find('\n', plain.find('\n') + 1) + 1),
            ";Dialog-Alarm settings;Alarmeinstellungen;\n;Message-Two lines;Zwei\\r\\nZeilen;\n");
  // Each backslash in a text is doubled, so the "\n" inside the path stays two characters and
  // never becomes a line break.
  EXPECT_NE(plain.find(";Global-Path;C:\\\\Tessaro\\\\n is not a line break;\n"), std::string::npos);

  TextRecords read;
  PlainTextsError error;
  ASSERT_TRUE(PlainToTexts(plain, read, error)) << error.line << ": " << error.message;
  // The empty text and the duplicate key both come back; the reader keeps duplicates, and the
  // table later uses the first.
  EXPECT_EQ(read, kTable);
  EXPECT_EQ(TextsToPlain(read), plain);
}

TEST(TextsTransfer, HandEditedFilesAreReadLeniently) {
  // A byte order mark, CR LF line ends, comments, blank lines, blanks around a record (but not
  // inside it) and no line end at the end.
  const std::string plain =
      "\xEF\xBB\xBF# German, checked by the shop\r\n\r\n;Dialog-Alarm;Alarm;\r\n  \t\n"
      "\t;Global-Warning; Achtung ! ;  \r\n;Global-Last;Ende;";
  TextRecords read;
  PlainTextsError error;
  ASSERT_TRUE(PlainToTexts(plain, read, error)) << error.line << ": " << error.message;
  // Blanks inside the text field are kept, as " Achtung ! " shows; only blanks outside the
  // semicolons are dropped.
  EXPECT_EQ(read, (TextRecords{{"Dialog-Alarm", "Alarm"}, {"Global-Warning", " Achtung ! "},
                               {"Global-Last", "Ende"}}));
}

TEST(TextsTransfer, MalformedLinesAreRefusedWithTheirNumberAndChangeNothing) {
  const struct {
    std::string line;
    const char* message;  // part of the refusal
  } cases[] = {
      {"Dialog-Alarm;Alarm;", "is written ;key;text;"},
      {";Dialog-Alarm;Alarm", "is written ;key;text;"},
      {";Dialog-Alarm;Alarm;extra;", "cannot hold ';'"},
      {";Dialog-Alarm Alarm;", "is written ;key;text;"},
      {";Dialog-Alarm;C:\\Tessaro;", "unknown escape \\T"},
      {";Dialog-Alarm;ends in \\;", "a lone \\"},
      {";Dialog-Alarm;Alarm\xE9;", "not UTF-8"},
      {";Dialog-Alarm;\xED\xA0\x80;", "not UTF-8"},
      {";Dialog-Alarm;\xC0\xAF;", "not UTF-8"},
  };
  for (const auto& c : cases) {
    const std::string plain = "# header\n;Dialog-Start;Start;\n\n" + c.line + "\n;Dialog-End;End;\n";
    // Filling the output first lets the test see that a refused file leaves it exactly as it was.
    TextRecords read = {{"kept", "as it was"}};
    PlainTextsError error;
    EXPECT_FALSE(PlainToTexts(plain, read, error)) << c.line;
    EXPECT_EQ(error.line, 4) << c.line;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.line << ": " << error.message;
    EXPECT_EQ(read, (TextRecords{{"kept", "as it was"}})) << c.line;
  }

  TextRecords read;
  PlainTextsError error;
  EXPECT_FALSE(PlainToTexts("# only a comment\n\n", read, error));
  EXPECT_EQ(error.line, 0);
  EXPECT_NE(error.message.find("no record"), std::string::npos) << error.message;
}

TEST(TextsTransfer, TheTableLoadsAnImportedTranslation) {
  TextRecords read;
  PlainTextsError error;
  // The third record repeats a key, and the lookup below still returns the first text.
  ASSERT_TRUE(PlainToTexts(";Dialog-Alarm;Alarm (de);\n;Message-Two lines;Zwei\\r\\nZeilen;\n"
                           ";Dialog-Alarm;ignored;\n",
                           read, error));
  test::CTempDir dir;
  ASSERT_TRUE(test::WriteTextFile(dir.File("titles.txt"), CTextTable::EncodeFile(read)));

  CTextTable table(dir.File("titles.txt"));
  ASSERT_TRUE(table.Load());
  // Lookup takes the default text in and replaces it when the key is found.
  std::string text = "Alarm";
  EXPECT_TRUE(table.Lookup("Dialog-Alarm", text));
  EXPECT_EQ(text, "Alarm (de)");
  text = "Two lines";
  EXPECT_TRUE(table.Lookup("Message-Two lines", text));
  EXPECT_EQ(text, "Zwei\r\nZeilen");
  EXPECT_EQ(CTextTable::DecodeFile(test::ReadTextFile(dir.File("titles.txt"))), read);
}

}  // namespace
}  // namespace korvan
