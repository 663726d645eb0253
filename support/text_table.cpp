/*
 * Loads the scrambled translation file into an in-memory list of key/text pairs and answers
 * lookups from it by linear search. A miss adds the pair to the list and, when the pair can be
 * written, appends it to the file as one scrambled record. The file therefore grows with each new
 * text the program asks for. Load must run before lookups for the file's texts to be found, and a
 * refused file is remembered so nothing is ever appended to it.
 */
#include "support/text_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "platform/file_bytes.h"
#include "support/format_specifiers.h"

namespace korvan {
namespace {

void Scramble(std::string& bytes) {
  for (char& c : bytes) {
    // XOR with a single byte is its own inverse, so the same function both scrambles and
    // unscrambles.
    c = static_cast<char>(static_cast<unsigned char>(c) ^ CTextTable::kScrambleByte);
  }
}

}  // namespace

CTextTable::CTextTable(std::string filePath) : filePath_(std::move(filePath)) {}

bool CTextTable::Load(std::string* refusal) {
  std::vector<std::uint8_t> bytes;
  std::string error;
  const FileReadResult result = ReadFileLimited(filePath_, bytes, kMaxFileBytes, &error);
  // Kept for AppendToFile. A missing file does not count as refused, so later misses still try to
  // append to it.
  fileRefused_ = result == FileReadResult::kRefused;
  if (fileRefused_ && refusal != nullptr) *refusal = error;
  if (result != FileReadResult::kRead) return false;
  const std::string_view scrambled(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto records = DecodeFile(scrambled);
  // Appended rather than assigned, so pairs recorded before Load stay ahead of the file's pairs,
  // and Lookup takes the first match.
  entries_.insert(entries_.end(), std::make_move_iterator(records.begin()),
                  std::make_move_iterator(records.end()));
  return true;
}

std::vector<std::pair<std::string, std::string>> CTextTable::ParseRecords(std::string_view clear) {
  std::vector<std::pair<std::string, std::string>> records;
  std::size_t position = 0;
  for (;;) {
    // Example: ";Save;Sichern;\r\n;Open;" yields (Save, Sichern) and drops the unfinished Open
    // record. The CR LF between records is skipped because each search goes on to the next
    // semicolon.
    const std::size_t open = clear.find(';', position);
    if (open == std::string_view::npos) break;
    const std::size_t middle = clear.find(';', open + 1);
    if (middle == std::string_view::npos) break;
    const std::size_t close = clear.find(';', middle + 1);
    if (close == std::string_view::npos) break;
    records.emplace_back(std::string(clear.substr(open + 1, middle - open - 1)),
                         std::string(clear.substr(middle + 1, close - middle - 1)));
    position = close + 1;
  }
  return records;
}

std::vector<std::pair<std::string, std::string>> CTextTable::DecodeFile(std::string_view scrambled) {
  std::string clear(scrambled);
  Scramble(clear);
  return ParseRecords(clear);
}

std::string CTextTable::EncodeFile(const std::vector<std::pair<std::string, std::string>>& records) {
  std::string bytes;
  for (const auto& [key, text] : records) bytes += EncodeRecord(key, text);
  return bytes;
}

std::string CTextTable::EncodeRecord(std::string_view key, std::string_view text) {
  std::string record;
  // 5 is the count of added bytes: three semicolons plus CR and LF.
  record.reserve(key.size() + text.size() + 5);
  record.append(";").append(key).append(";").append(text).append(";\r\n");
  Scramble(record);
  return record;
}

bool CTextTable::Lookup(const std::string& key, std::string& text) {
  const auto hit = std::find_if(entries_.begin(), entries_.end(),
                                [&key](const auto& entry) { return entry.first == key; });
  if (hit != entries_.end()) {
    text = hit->second;
    return true;
  }
  // Recorded even when it cannot be written, so repeating the same lookup hits and is never
  // appended twice.
  entries_.emplace_back(key, text);
  // A semicolon would split the record and shift every later one on reading.
  if (key.find(';') == std::string::npos && text.find(';') == std::string::npos) {
    AppendToFile(key, text);
  }
  return false;
}

bool CTextTable::LookupFormat(const std::string& key, std::string& format) {
  std::string translated = format;
  // Lookup runs first, so a miss is still recorded; a hit whose specifiers differ leaves format
  // untouched.
  if (!Lookup(key, translated) || !FormatSpecifiersMatch(format, translated)) return false;
  format = std::move(translated);
  return true;
}

void CTextTable::AppendToFile(const std::string& key, const std::string& text) const {
  // One write on an O_APPEND descriptor: stations sharing the file never tear each other's
  // records. Failures leave the file as it was and are otherwise ignored.
  if (fileRefused_) return;
  // The file is opened for each record rather than kept open between lookups.
  const int fd = OpenForAppending(filePath_);
  // When the file cannot be opened the pair still lives in memory for this run.
  if (fd < 0) return;
  const std::string record = EncodeRecord(key, text);
  ssize_t written;
  do {
    written = write(fd, record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  close(fd);
}

}  // namespace korvan
