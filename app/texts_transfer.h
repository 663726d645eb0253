#pragma once
// The text table as plain text for translators (korvan --texts-export / --texts-import).
//
// UTF-8, one record a line, written as the table file writes a record: ";" key ";" text ";".
// Inside a key or text a line break is written "\n" (line feed) and "\r" (carriage return), a
// backslash "\\"; a key or text never holds ";". On reading, lines may end in CR LF, a UTF-8
// byte order mark is skipped, blanks around a record are dropped, and blank lines and lines
// starting with "#" are ignored.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

using TextRecords = std::vector<std::pair<std::string, std::string>>;

// The plain text of `records`, in their order (duplicates included: the first one counts).
std::string TextsToPlain(const TextRecords& records);

// Where and why a plain text was refused.
struct PlainTextsError {
  int line = 0;  // 1-based; 0 when the text as a whole is refused
  std::string message;
};

// Reads a plain text; false (with `error` set and `records` untouched) on the first line that is
// not a well-formed record, and on a text without any record.
bool PlainToTexts(std::string_view plain, TextRecords& records, PlainTextsError& error);

}  // namespace korvan
