/*
 * Converts text records to and from the plain one-record-a-line form. Writing escapes each key and
 * text and frames them with semicolons. Reading strips a byte order mark, skips blank and comment
 * lines and trims each line. It then checks the frame, strict UTF-8 and the escapes before
 * unescaping both fields. Records are gathered apart and handed over only once every line has
 * passed.
 */
#include "app/texts_transfer.h"

namespace korvan {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

void AppendEscaped(std::string& out, std::string_view field) {
  for (const char c : field) {
    switch (c) {
      // Only backslash and the two line breaks get an escape; ';' has none.
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

// Undoes AppendEscaped; false with `error` set on an escape it never writes.
bool Unescape(std::string_view field, std::string& out, std::string& error) {
  out.clear();
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash as the last byte reads as '\0', which falls into the error branch below.
    const char next = i + 1 < field.size() ? field[++i] : '\0';
    switch (next) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default:
        error = next == '\0' ? std::string("a lone \\ at the end of a field")
                             : std::string("unknown escape \\") + next;
        error += "; write \\\\ for a backslash, \\n and \\r for a line break";
        return false;
    }
  }
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // ASCII bytes are whole code points and need no further check.
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      code = lead & 0x1F;
      minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      code = lead & 0x0F;
      minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      code = lead & 0x07;
      minimum = 0x10000;
    } else {
      // A continuation byte, or 0xF8 and above, cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the text is refused.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // For example, C0 80 gives 0, below the two-byte minimum 0x80, so the overlong form is
    // refused; ED A0 80 gives 0xD800, a surrogate.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// One record line (line end removed) into `record`; false with `error` set.
bool ParseRecordLine(std::string_view line, std::pair<std::string, std::string>& record,
                     std::string& error) {
  // The search starts past the opening ';'. The line is never empty here, because PlainToTexts
  // passes only trimmed, non-blank lines.
  const std::size_t middle = line.find(';', 1);
  const std::size_t close = middle == std::string_view::npos ? middle : line.find(';', middle + 1);
  // The closing ';' must be the last byte. In ";a;b;c;", close is found at index 4 rather than at
  // the end, so the line is refused.
  if (line.front() != ';' || close == std::string_view::npos || close + 1 != line.size()) {
    error = "a record is written ;key;text; on one line, and a key or text cannot hold ';'";
    return false;
  }
  // The frame is checked before the encoding, so a framing error is the one reported.
  if (!IsUtf8(line)) {
    error = "the line is not UTF-8 text";
    return false;
  }
  // The text is unescaped only when the key was; error then names the bad escape.
  return Unescape(line.substr(1, middle - 1), record.first, error) &&
         Unescape(line.substr(middle + 1, close - middle - 1), record.second, error);
}

}  // namespace

std::string TextsToPlain(const TextRecords& records) {
  std::string out;
  for (const auto& [key, text] : records) {
    out += ';';
    AppendEscaped(out, key);
    out += ';';
    AppendEscaped(out, text);
    out += ";\n";
  }
  return out;
}

bool PlainToTexts(std::string_view plain, TextRecords& records, PlainTextsError& error) {
  // Only a byte order mark at the very start is removed.
  if (plain.substr(0, kUtf8Bom.size()) == kUtf8Bom) plain.remove_prefix(kUtf8Bom.size());
  TextRecords read;
  int number = 0;
  while (!plain.empty()) {
    // Every line counts, blank and comment lines too, so error.line matches the file's own line
    // numbers.
    ++number;
    const std::size_t end = plain.find('\n');
    std::string_view line = plain.substr(0, end);
    // A last line without '\n' takes the rest of the text.
    plain.remove_prefix(end == std::string_view::npos ? plain.size() : end + 1);
    // Blanks around a record are an editor's, not the translator's: the semicolons hold the text.
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) continue;
    line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
    // A comment is recognised after the leading blanks are trimmed.
    if (line.front() == '#') continue;
    std::pair<std::string, std::string> record;
    if (!ParseRecordLine(line, record, error.message)) {
      error.line = number;
      return false;
    }
    read.push_back(std::move(record));
  }
  if (read.empty()) {
    error = {0, "holds no record; a record is written ;key;text; on one line"};
    return false;
  }
  // records changes only here, after every line has passed.
  records = std::move(read);
  return true;
}

}  // namespace korvan
