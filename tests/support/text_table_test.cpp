/*
 * Checks CTextTable, a table of key and text records kept in a file whose bytes are XORed with
 * kScrambleByte. Load reads records of the form ;key;text;\r\n, and Lookup replaces the caller's
 * text with the first stored match. On a miss, Lookup keeps the caller's text and appends it as a
 * new record. LookupFormat uses a match only when its format specifiers agree. SetUp gives each
 * test a fresh temporary directory that TearDown removes, and ClearFile and WriteClearFile let the
 * expectations be written in plain text.
 */
#include "support/text_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace korvan {
namespace {

// POSIX offers no way to read the umask without setting it, so the first call installs 0 and
// returns the old mask, and the second puts that mask back.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

class TextTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the six trailing X characters in place, so the pattern must be a writable
    // array rather than a string literal.
    char pattern[] = "/tmp/korvan-text-table-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/titles.txt";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string RawFile() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string ClearFile() const {
    std::string bytes = RawFile();
    // XOR with a fixed byte is its own inverse, so this same loop unscrambles here and scrambles
    // in WriteClearFile.
    for (char& c : bytes)
      c = static_cast<char>(static_cast<unsigned char>(c) ^ CTextTable::kScrambleByte);
    return bytes;
  }
  void WriteClearFile(std::string clear) const {
    for (char& c : clear)
      c = static_cast<char>(static_cast<unsigned char>(c) ^ CTextTable::kScrambleByte);
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before any table opens it.
    std::ofstream(path_, std::ios::binary) << clear;
  }

  std::string dir_;
  std::string path_;
};

TEST_F(TextTableTest, MissingFileIsCreatedByTheFirstLookup) {
  CTextTable table(path_);
  // A missing file makes Load return false, but the table stays usable and empty.
  EXPECT_FALSE(table.Load());
  EXPECT_TRUE(table.Entries().empty());

  std::string text = "Settings";
  // A miss returns false, leaves the text as given and writes it to the file as a new record.
  EXPECT_FALSE(table.Lookup("Dialog-Settings", text));
  EXPECT_EQ(text, "Settings");
  // A record is a leading semicolon, the key, a semicolon, the text, a closing semicolon and CRLF.
  EXPECT_EQ(ClearFile(), ";Dialog-Settings;Settings;\r\n");
  EXPECT_NE(RawFile(), ClearFile()) << "the file is scrambled";
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  // A new file gets 0644 less the umask: umask 022 leaves 0644, and umask 077 leaves 0600.
  EXPECT_EQ(info.st_mode & 0777, 0644U & ~CurrentUmask());

  // Later lookups of the same key hit the table and write nothing more.
  text = "Settings";
  EXPECT_TRUE(table.Lookup("Dialog-Settings", text));
  EXPECT_EQ(ClearFile(), ";Dialog-Settings;Settings;\r\n");
}

// A table that cannot be used is named once by Load and then left alone: lookups never open it
// (a FIFO would hang them) and never add to it (an over-size file would only grow).
TEST_F(TextTableTest, RefusedFileIsNamedAndNeverWritten) {
  const std::string big = dir_ + "/big.txt";
  std::ofstream{big}.close();
  // One byte over kMaxFileBytes is enough for the size check to refuse the file; resize_file
  // extends it without writing data.
  std::filesystem::resize_file(big, static_cast<std::uintmax_t>(CTextTable::kMaxFileBytes) + 1);
  // Opening a FIFO for reading blocks until a writer appears, so a lookup that opened it would
  // never return.
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  for (const std::string& path : {path_, big}) {
    CTextTable table(path);
    std::string refusal;
    EXPECT_FALSE(table.Load(&refusal));
    EXPECT_NE(refusal.find(path), std::string::npos) << refusal;
    std::string text = "Settings";
    EXPECT_FALSE(table.Lookup("Dialog-Settings", text));
    EXPECT_EQ(text, "Settings");
  }
  // The unchanged size shows that the two misses appended nothing.
  EXPECT_EQ(std::filesystem::file_size(big), static_cast<std::uintmax_t>(CTextTable::kMaxFileBytes) + 1);

  std::string refusal = "untouched";
  // A missing file returns false without writing a refusal, unlike the FIFO and the over-size file
  // above.
  EXPECT_FALSE(CTextTable(dir_ + "/missing.txt").Load(&refusal));
  EXPECT_EQ(refusal, "untouched") << "a missing table is not a refused one";
}

TEST_F(TextTableTest, LoadsRecordsAndFirstMatchWins) {
  // Two records share the key Alarm-Sound, and text between records is skipped. One text spans a
  // CRLF, and the last record lacks its closing semicolon and line end.
  WriteClearFile(
      ";Dialog-Alarm;Alarm (de);\r\n"
      ";Alarm-Sound;Ton;\r\n"
      ";Alarm-Sound;Klang;\r\n"
      "ignored between records"
      ";Message-Two lines;Zwei\r\nZeilen;\r\n"
      ";Alarm-Cut;Abgeschn");
  CTextTable table(path_);
  ASSERT_TRUE(table.Load());
  // Four complete records count, including both Alarm-Sound records; the cut one does not.
  EXPECT_EQ(table.Entries().size(), 4U);

  std::string text = "Sound";
  EXPECT_TRUE(table.Lookup("Alarm-Sound", text));
  // Of the two Alarm-Sound records, the one earlier in the file is used.
  EXPECT_EQ(text, "Ton");
  text = "Two lines";
  EXPECT_TRUE(table.Lookup("Message-Two lines", text));
  EXPECT_EQ(text, "Zwei\r\nZeilen");
  text = "Cut";
  EXPECT_FALSE(table.Lookup("Alarm-Cut", text)) << "a truncated last record is ignored";
  EXPECT_EQ(text, "Cut");
}

TEST_F(TextTableTest, AppendedRecordsAreReadBackByTheNextRun) {
  {
    CTextTable first(path_);
    first.Load();
    std::string text = "Line one\r\nline two";
    // Return values are ignored because these calls only fill the file. The scope ends the first
    // table before the second loads, as a new run of the program would.
    first.Lookup("Global-Multi", text);
    text = "Start";
    first.Lookup("Dialog-Start", text);
  }
  CTextTable second(path_);
  ASSERT_TRUE(second.Load());
  ASSERT_EQ(second.Entries().size(), 2U);
  // Entries keep file order, and the CRLF inside a text survives the round trip.
  EXPECT_EQ(second.Entries()[0],
            (std::pair<std::string, std::string>{"Global-Multi", "Line one\r\nline two"}));
  EXPECT_EQ(second.Entries()[1], (std::pair<std::string, std::string>{"Dialog-Start", "Start"}));
}

TEST_F(TextTableTest, SemicolonsAreKeptInMemoryButNeverWritten) {
  WriteClearFile(";Dialog-A;A;\r\n");
  CTextTable table(path_);
  ASSERT_TRUE(table.Load());
  std::string text = "x";
  // A semicolon in the key or in the text would break the record layout, so such entries are only
  // held in memory; the file check below shows nothing was appended.
  EXPECT_FALSE(table.Lookup("Key;with semicolon", text));
  text = "a;b";
  EXPECT_FALSE(table.Lookup("Plain key", text));
  EXPECT_EQ(ClearFile(), ";Dialog-A;A;\r\n");

  text = "other";
  // The second lookup finds the in-memory entry, so it returns true and replaces the text.
  EXPECT_TRUE(table.Lookup("Plain key", text));
  EXPECT_EQ(text, "a;b");
  EXPECT_TRUE(table.Lookup("Key;with semicolon", text));
  EXPECT_EQ(text, "x");
}

TEST_F(TextTableTest, FormatTranslationIsUsedOnlyWithMatchingSpecifiers) {
  WriteClearFile(";Global-OK (%d);Gut (%d);\r\n;Global-%d files;%s Dateien;\r\n");
  CTextTable table(path_);
  ASSERT_TRUE(table.Load());
  std::string format = "OK (%d)";
  // Both sides carry one %d, so the translation is accepted.
  EXPECT_TRUE(table.LookupFormat("Global-OK (%d)", format));
  EXPECT_EQ(format, "Gut (%d)");
  format = "%d files";
  // %d in the key's text against %s in the translation is refused, and the caller's format stays.
  EXPECT_FALSE(table.LookupFormat("Global-%d files", format));
  EXPECT_EQ(format, "%d files");
}

TEST_F(TextTableTest, ConcurrentStationsLoseAndTearNoRecord) {
  constexpr int kProcesses = 4;
  constexpr int kRecords = 500;
  const auto keyOf = [](int process, int record) {
    return "Station " + std::to_string(process) + "-Record " + std::to_string(record);
  };
  // Text lengths vary from 100 to 299 characters so that writes of different sizes interleave. For
  // example, process 1, record 2 gives (37+2)%200+100 = 139 copies of 'b' followed by "2".
  const auto textOf = [](int process, int record) {
    return std::string(100 + (process * 37 + record) % 200, static_cast<char>('a' + process)) +
           std::to_string(record);
  };
  pid_t children[kProcesses];
  for (int process = 0; process < kProcesses; ++process) {
    children[process] = fork();
    ASSERT_GE(children[process], 0);
    // Each child loads its own table and appends 500 records to the shared file. _exit skips the
    // child's gtest teardown and static destructors, so TearDown runs once, in the parent.
    if (children[process] == 0) {
      CTextTable table(path_);
      table.Load();
      for (int record = 0; record < kRecords; ++record) {
        std::string text = textOf(process, record);
        table.Lookup(keyOf(process, record), text);
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    // Every child is waited for before the file is read, so all of its appends are complete.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  CTextTable table(path_);
  ASSERT_TRUE(table.Load());
  std::set<std::pair<std::string, std::string>> expected;
  for (int process = 0; process < kProcesses; ++process) {
    for (int record = 0; record < kRecords; ++record) {
      expected.emplace(keyOf(process, record), textOf(process, record));
    }
  }
  const std::set<std::pair<std::string, std::string>> found(table.Entries().begin(),
                                                            table.Entries().end());
  // The size check catches duplicated records that the set would merge; the set comparison catches
  // lost or torn ones.
  EXPECT_EQ(table.Entries().size(), expected.size());
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace korvan
