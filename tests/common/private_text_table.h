#pragma once
// Test helpers of the text table: table files seeded with translations, and a private
// "titles.txt" standing in for the application's table while a test runs.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/korvan_app.h"
#include "common/temp_dir.h"
#include "support/text_table.h"

namespace korvan::test {

// (key, text) records of a table file.
using TextRecords = std::vector<std::pair<std::string, std::string>>;

// Writes a table file holding `records`; false when it cannot be written.
inline bool WriteTextTableFile(const std::string& path, const TextRecords& records) {
  std::string text;
  for (const auto& [key, value] : records) text += CTextTable::EncodeRecord(key, value);
  return WriteTextFile(path, text);
}

// Writes a table file holding `records` and returns it loaded.
inline std::unique_ptr<CTextTable> SeededTextTable(const std::string& path,
                                                   const TextRecords& records) {
  WriteTextTableFile(path, records);
  auto table = std::make_unique<CTextTable>(path);
  table->Load();
  return table;
}

// Looked-up texts go to a "titles.txt" in a private directory while it lives; the
// application's table is put back afterwards.
class CPrivateTextTable {
 public:
  CPrivateTextTable() : saved_(std::move(App().textTable)) {
    App().textTable = std::make_unique<CTextTable>(TitlesPath());
  }
  ~CPrivateTextTable() { App().textTable = std::move(saved_); }
  CPrivateTextTable(const CPrivateTextTable&) = delete;
  CPrivateTextTable& operator=(const CPrivateTextTable&) = delete;

  std::string TitlesPath() const { return dir_.File("titles.txt"); }
  // The private directory; tests may keep their own files there.
  const CTempDir& Dir() const { return dir_; }

  // Replaces the application's table with a fresh one holding `records`; false when the file
  // could not be written or read back.
  bool UseTranslations(const TextRecords& records) {
    const bool written = WriteTextTableFile(TitlesPath(), records);
    App().textTable = std::make_unique<CTextTable>(TitlesPath());
    return App().textTable->Load() && written;
  }

 private:
  CTempDir dir_;
  std::unique_ptr<CTextTable> saved_;
};

}  // namespace korvan::test
