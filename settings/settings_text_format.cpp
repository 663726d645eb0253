/*
 * Converts a settings document to and from the registry export text. FormatSettingsText writes one
 * bracketed header per key, with each value quoted or written as a dword. ReadSettingsText parses
 * such text line by line onto a copy of a document. Each header goes through RelativeKeyPath,
 * which strips the application root and checks depth and every level name. Every other line goes
 * through ParseValueLine, which relies on ParseQuoted and ParseDword. The copy replaces the
 * caller's document only after the last line passes, and AppendQuoted and ParseQuoted undo each
 * other, so quoted names and texts survive a round trip byte for byte.
 */
#include "settings/settings_text_format.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace korvan {
namespace {

// Must be the first line that is neither blank nor a ';' comment; it is compared after trimming,
// with exact case.
constexpr std::string_view kSignature = "REGEDIT4";
constexpr std::string_view kDwordPrefix = "dword:";
// Removed only at the very start of the text; one anywhere else is ordinary content.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Uppercase digits for written \xHH escapes; reading accepts either case.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Strips spaces and tabs only, and an all-blank input gives an empty view; the result points into
// the storage of `s`.
std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    // The unsigned copy lets bytes 0x80 and up compare as large values, so they pass through
    // unchanged instead of counting as control bytes.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes become \xHH: 0x1B gives u >> 4 = 1 and u & 0x0F = 11, written
        // "\x1B".
        if (u < 0x20 || u == 0x7F) {
          out += "\\x";
          out += kHexDigits[u >> 4];
          out += kHexDigits[u & 0x0F];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// Maps one hex digit of either case to 0..15, and anything else to nullopt.
std::optional<unsigned> HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Reads a quoted text starting at line[pos] == '"'; leaves pos after the closing quote.
bool ParseQuoted(std::string_view line, std::size_t& pos, std::string& out, std::string& why) {
  out.clear();
  // Starts just past the opening quote; an unescaped quote ends the text and leaves pos one past
  // it.
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character of the line leaves the loop and is reported as unclosed
    // text.
    if (++pos == line.size()) break;
    switch (line[pos]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Each digit is bounds-checked before it is read, so "\x4" at the end of a line is refused
        // without reading past it.
        const auto hi = pos + 1 < line.size() ? HexValue(line[pos + 1]) : std::nullopt;
        const auto lo = pos + 2 < line.size() ? HexValue(line[pos + 2]) : std::nullopt;
        if (!hi || !lo) {
          why = "\\x must be followed by two hex digits";
          return false;
        }
        out += static_cast<char>((*hi << 4) | *lo);
        // Skips both digits; the loop's ++pos then steps past the second one.
        pos += 2;
        break;
      }
      default:
        // Unknown escapes are refused, not kept literally, so a path written with single
        // backslashes fails with a hint.
        why = std::string("unknown escape \\") + line[pos] + " (write \\\\ for a backslash)";
        return false;
    }
  }
  why = "text is not closed with a quote";
  return false;
}

bool ParseDword(std::string_view digits, std::uint32_t& value) {
  // At most eight hex digits always fit in 32 bits, so from_chars cannot overflow; an empty digit
  // string is refused.
  if (digits.empty() || digits.size() > 8) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  // The end check refuses trailing characters such as "1e;x", and from_chars skips no blanks, so
  // "dword: 1e" fails too.
  return ec == std::errc() && end == digits.data() + digits.size();
}

// A key as a message quotes it: long keys are cut, so a refused line stays one readable line.
std::string QuotedKey(std::string_view key) {
  // A longer key keeps its first 120 bytes and adds its full size: a 300-byte key shows 120 bytes,
  // "..." and "(300 bytes)".
  constexpr std::size_t kQuotedKeyBytes = 120;
  if (key.size() <= kQuotedKeyBytes) return "\"" + std::string(key) + "\"";
  return "\"" + std::string(key.substr(0, kQuotedKeyBytes)) + "...\" (" + std::to_string(key.size()) + " bytes)";
}

// Turns a header's key into a path relative to the application key, checking every level.
bool RelativeKeyPath(std::string_view key, std::string_view root, std::string& rel, std::string& why) {
  // The root itself maps to an empty relative path, meaning the application key.
  if (EqualsIgnoreCase(key, root)) {
    rel.clear();
    return true;
  }
  // Otherwise the key must be the root followed by a backslash, so a sibling whose name merely
  // begins with the root, such as the root plus "2", is refused.
  if (key.size() <= root.size() || !EqualsIgnoreCase(key.substr(0, root.size()), root) ||
      key[root.size()] != '\\') {
    why = "key " + QuotedKey(key) + " is not part of " + std::string(root);
    return false;
  }
  rel = key.substr(root.size() + 1);
  // Depth is checked on the whole relative path before any single level name.
  if (CheckKeyDepth(rel) != kSettingsOk) {
    why = "key is more than " + std::to_string(kMaxKeyDepth) + " levels below " + std::string(root);
    return false;
  }
  // Splits at backslashes; for the last level end is npos and substr takes the rest. A doubled or
  // trailing backslash gives CheckKeyName an empty level.
  for (std::size_t start = 0;;) {
    const auto end = rel.find('\\', start);
    const std::string_view level = std::string_view(rel).substr(start, end - start);
    if (const int rc = CheckKeyName(level); rc != kSettingsOk) {
      why = rc == kSettingsTooLong ? "key name longer than 255 bytes" : "empty or unusable key name";
      return false;
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// What a value line asks for: set `value`, or delete the value when it is empty.
struct ValueLine {
  // Empty for "@", the key's default value.
  std::string name;
  // Empty for "Name"=-, which deletes the value.
  std::optional<SettingsValue> value;
};

// Requires a trimmed, non-empty line, because line[0] is read unchecked; ReadSettingsText only
// passes such lines.
bool ParseValueLine(std::string_view line, ValueLine& parsed, std::string& why) {
  std::size_t pos = 0;
  if (line[0] == '@') {
    parsed.name.clear();
    pos = 1;
  } else if (line[0] == '"') {
    // pos is 0 on the opening quote and ends just past the closing one.
    if (!ParseQuoted(line, pos, parsed.name, why)) return false;
    if (CheckValueName(parsed.name) != kSettingsOk) {
      why = "value name longer than 16383 bytes";
      return false;
    }
  } else {
    why = "expected a [key] header or a \"Name\"=value line";
    return false;
  }
  // Blanks are allowed on both sides of '='.
  line = Trim(line.substr(pos));
  if (line.empty() || line[0] != '=') {
    why = "missing '=' after the value name";
    return false;
  }
  line = Trim(line.substr(1));
  // Only a bare "-" deletes; "- x" falls through to the type error at the end.
  if (line == "-") {
    parsed.value.reset();
    return true;
  }
  if (!line.empty() && line[0] == '"') {
    std::string text;
    pos = 0;
    if (!ParseQuoted(line, pos, text, why)) return false;
    // Nothing may follow the closing quote, so a trailing "; comment" on a value line is refused.
    if (pos != line.size()) {
      why = "unexpected characters after the closing quote";
      return false;
    }
    parsed.value = std::move(text);
    // Checked after decoding, so each escape counts as the single byte it stands for.
    if (CheckValueLength(*parsed.value) != kSettingsOk) {
      why = "text value longer than " + std::to_string(kMaxTextValueLength) + " bytes";
      return false;
    }
    return true;
  }
  // The prefix matches in any case: "DWORD:1E" reads as 30.
  if (line.size() >= kDwordPrefix.size() && EqualsIgnoreCase(line.substr(0, kDwordPrefix.size()), kDwordPrefix)) {
    std::uint32_t number = 0;
    if (!ParseDword(line.substr(kDwordPrefix.size()), number)) {
      why = "dword needs 1 to 8 hex digits";
      return false;
    }
    parsed.value = number;
    return true;
  }
  // A word before a colon is named as a type, so hex:01 gives unsupported value type "hex";
  // without a colon the message lists the accepted forms.
  const auto colon = line.find(':');
  why = colon == std::string_view::npos
            ? "value must be \"text\", dword:XXXXXXXX or -"
            : "unsupported value type \"" + std::string(line.substr(0, colon)) + "\" (only dword and text)";
  return false;
}

}  // namespace

std::string SizeLimitText() {
  // Integer division rounds down to whole MiB.
  return "larger than " + std::to_string(kMaxSettingsFileSize / (1024 * 1024)) + " MiB";
}

std::string AppKeyRegistryPath(std::string_view appKey) {
  return "HKEY_CURRENT_USER\\Software\\Quendra\\" + std::string(appKey);
}

std::string FormatSettingsText(std::string_view appKey, const SettingsDocument& doc) {
  const std::string root = AppKeyRegistryPath(appKey);
  std::string out(kSignature);
  out += '\n';
  // A document that does not exist still gets the root header, so the output is never the
  // signature alone.
  if (!doc.Exists()) out += "\n[" + root + "]\n";
  for (const auto& [path, key] : doc.Keys()) {
    // Every key gets a header even when it holds no values, so empty keys survive; a relative path
    // is joined under the root with one backslash.
    out += "\n[" + root + (path.empty() ? "" : "\\" + path) + "]\n";
    for (const auto& [name, value] : key.values) {
      // The empty name is the default value, written as "@" just as the reader expects.
      if (name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, name);
      }
      out += '=';
      if (const auto* number = std::get_if<std::uint32_t>(&value)) {
        char digits[16];
        // Always eight lowercase digits, so 30 becomes "0000001e"; the 16-byte buffer holds them
        // plus the NUL.
        std::snprintf(digits, sizeof digits, "%08x", *number);
        out += kDwordPrefix;
        out += digits;
      } else {
        AppendQuoted(out, std::get<std::string>(value));
      }
      out += '\n';
    }
  }
  return out;
}

bool ReadSettingsText(std::string_view text, std::string_view appKey, SettingsDocument& doc,
                      std::string& error, SettingsTextChanges* changes) {
  // An oversized text is refused before any parsing.
  if (text.size() > kMaxSettingsFileSize) {
    error = SizeLimitText();
    return false;
  }
  const std::string root = AppKeyRegistryPath(appKey);
  // All edits go to this copy; `doc` is replaced only after every line passed.
  SettingsDocument work = doc;
  SettingsTextChanges counted;
  bool sawSignature = false;
  std::optional<std::string> current;  // key that value lines go to; none in a deletion block
  // Records why `current` is empty, so the error for a misplaced value line can say which case
  // applies.
  bool inDeletion = false;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());

  std::size_t lineNo = 0;
  // Reports the 1-based line number, with blank and comment lines counted.
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  // Splits at LF, and the last line may lack one; a text ending in LF adds no empty line because
  // start then equals the size.
  for (std::size_t start = 0; start < text.size();) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNo;
    // Dropping a trailing CR makes CRLF text read like LF text.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    // A line is a comment only when ';' is its first non-blank character.
    if (line.empty() || line[0] == ';') continue;

    if (!sawSignature) {
      // The signature must precede everything, headers included.
      if (line != kSignature) return fail("expected \"REGEDIT4\" as the first line");
      sawSignature = true;
      continue;
    }
    if (line[0] == '[') {
      // The text between the brackets is not trimmed, so "[ HKEY...]" fails the root check.
      if (line.back() != ']') return fail("key header is not closed with ']'");
      std::string_view key = line.substr(1, line.size() - 2);
      // A leading '-' deletes the key and everything below it.
      const bool remove = !key.empty() && key[0] == '-';
      if (remove) key.remove_prefix(1);
      std::string rel, why;
      if (!RelativeKeyPath(key, root, rel, why)) return fail(why);
      if (remove) {
        work.DeleteKey(rel);
        // Counted for each deletion header, whether or not the key was stored.
        ++counted.keysDeleted;
        current.reset();
      } else {
        // With an empty rel this creates the application key itself.
        work.CreateKey(rel);
        current = std::move(rel);
      }
      inDeletion = remove;
      continue;
    }
    ValueLine parsed;
    std::string why;
    if (!ParseValueLine(line, parsed, why)) return fail(why);
    // The line is parsed before its context is checked, so a malformed line reports its syntax
    // error even outside a key.
    if (!current) return fail(inDeletion ? "value line inside a key deletion" : "value line before any key header");
    // `current` always names the key created by the latest header, so FindKey finds it.
    auto& values = work.FindKey(*current)->values;
    if (parsed.value) {
      // An existing name keeps its stored spelling when the line spells it in another case.
      values.insert_or_assign(std::move(parsed.name), std::move(*parsed.value));
      ++counted.valuesSet;
    } else {
      values.erase(parsed.name);
      // Counted even when no value of that name existed.
      ++counted.valuesDeleted;
    }
  }
  if (!sawSignature) {
    lineNo = 1;
    return fail("expected \"REGEDIT4\" as the first line");
  }
  doc = std::move(work);
  // `changes` is written only on success, together with the new document.
  if (changes != nullptr) *changes = counted;
  return true;
}

}  // namespace korvan
