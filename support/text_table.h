#pragma once
// The self-filling translation table of the user interface. Keys are built from untranslated
// dialog, control and menu texts; every key looked up for the first time is appended to the
// table file with its untranslated text, so that a translator finds every text there.
//
// File format: records ";" key ";" text ";" CR LF, every byte of the file exclusive-ored with
// kScrambleByte. Anything between one record's closing semicolon and the next record's opening
// semicolon is ignored on reading; a last record missing any of its semicolons is ignored.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

class CTextTable {
 public:
  // Same value for reading and writing; a file made with another value yields no matches.
  static constexpr unsigned char kScrambleByte = 0xA7;

  // `filePath` is the table file, "titles.txt" in the working directory for the station.
  explicit CTextTable(std::string filePath = "titles.txt");

  // Larger table files are refused: as much as a texts import takes, every text of the program
  // many times over.
  static constexpr std::int64_t kMaxFileBytes = std::int64_t{16} * 1024 * 1024;

  // Reads the table file; false when it is missing or refused (the table then starts empty).
  // A refused file (not a regular file, too large, unreadable) is named in `refusal` and is
  // never appended to afterwards.
  bool Load(std::string* refusal = nullptr);

  // On a hit replaces `text` with the table's text and returns true. On a miss leaves `text`
  // unchanged, records (key, text) in the table and the file, and returns false. A key or text
  // holding ";" cannot be written as a record: it is kept in the table for this run only.
  bool Lookup(const std::string& key, std::string& text);

  // Lookup for a text used as a printf format: a translation whose conversion specifiers differ
  // from those of the untranslated `format` is not used (`format` stays, result false).
  bool LookupFormat(const std::string& key, std::string& format);

  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
  const std::string& FilePath() const { return filePath_; }

  // The scrambled bytes of one record, as appended to the file.
  static std::string EncodeRecord(std::string_view key, std::string_view text);
  // The records of an unscrambled file, in file order.
  static std::vector<std::pair<std::string, std::string>> ParseRecords(std::string_view clear);
  // The records of a table file's scrambled bytes, read as Load() reads them.
  static std::vector<std::pair<std::string, std::string>> DecodeFile(std::string_view scrambled);
  // The scrambled bytes of a table file holding `records` in their order.
  static std::string EncodeFile(const std::vector<std::pair<std::string, std::string>>& records);

 private:
  void AppendToFile(const std::string& key, const std::string& text) const;

  std::string filePath_;
  bool fileRefused_ = false;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace korvan
