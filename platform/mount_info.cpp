/*
 * Splits mountinfo text into lines and blank-separated words, keeps the device number, mount
 * point, file-system type and source of each well-formed line, and picks from those entries the
 * deepest mount of a given device that contains a path.
 */
#include "platform/mount_info.h"

#include <charconv>
#include <sstream>

namespace korvan {
namespace {

std::string DecodeOctalEscapes(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Only a backslash followed by three octal digits with a value below 256 is decoded, e.g. \040
    // becomes a blank; anything else is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      unsigned value = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 8);
      if (error == std::errc() && end == digits.data() + digits.size() && value < 256) {
        out.push_back(static_cast<char>(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

bool ParseDeviceNumber(std::string_view field, unsigned& major, unsigned& minor) {
  const std::size_t colon = field.find(':');
  if (colon == std::string_view::npos) return false;
  const char* begin = field.data();
  auto [majorEnd, majorError] = std::from_chars(begin, begin + colon, major);
  auto [minorEnd, minorError] = std::from_chars(begin + colon + 1, begin + field.size(), minor);
  // Both halves must be consumed fully, so "8:2" gives 8 and 2 while "8:2x" or "8" fails.
  return majorError == std::errc() && majorEnd == begin + colon && minorError == std::errc() &&
         minorEnd == begin + field.size();
}

// True when `path` is `mountPoint` or lies below it.
bool IsUnder(std::string_view path, std::string_view mountPoint) {
  // The root mount contains every absolute path.
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  // The prefix must end at a slash, so /mnt/ab is not under /mnt/a.
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  // id parent major:minor root mount-point options [optional fields...] - fstype source options
  std::vector<MountEntry> entries;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // Words 0 to 5 are fixed; the optional fields after them run up to the lone "-" word.
    std::size_t separator = 6;
    while (separator < words.size() && words[separator] != "-") ++separator;
    // Lines lacking the fixed words, or the file-system type and source after the separator, are
    // skipped.
    if (words.size() < 6 || separator + 2 >= words.size()) continue;
    MountEntry entry;
    if (!ParseDeviceNumber(words[2], entry.major, entry.minor)) continue;
    entry.mountPoint = DecodeOctalEscapes(words[4]);
    entry.fsType = DecodeOctalEscapes(words[separator + 1]);
    entry.source = DecodeOctalEscapes(words[separator + 2]);
    entries.push_back(std::move(entry));
  }
  return entries;
}

const MountEntry* FindMountFor(const std::vector<MountEntry>& entries, unsigned major,
                               unsigned minor, std::string_view path) {
  const MountEntry* best = nullptr;
  for (const MountEntry& entry : entries) {
    if (entry.major != major || entry.minor != minor || !IsUnder(path, entry.mountPoint)) continue;
    // The longest mount point wins; on a tie the first one is kept.
    if (best == nullptr || entry.mountPoint.size() > best->mountPoint.size()) best = &entry;
  }
  return best;
}

}  // namespace korvan
