#pragma once
// The self-filling translation table of the user interface. Keys are built from untranslated
// dialog, control and menu texts; every key looked up for the first time is appended to the
// table file with its untranslated text, so that a translator finds every text there.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

class CTextTable {
 public:
  // `filePath` is the table file, "titles.txt" in the working directory for the station.
  explicit CTextTable(std::string filePath = "titles.txt");

  // Reads the table file; false when it cannot be opened (the table then starts empty).
  bool Load();

  // On a hit replaces `text` with the table's text and returns true. On a miss leaves `text`
  // unchanged, records (key, text) in the table and the file, and returns false.
  bool Lookup(const std::string& key, std::string& text);

  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }
  const std::string& FilePath() const { return filePath_; }

 private:
  std::string filePath_;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace korvan
