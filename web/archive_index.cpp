#include "web/archive_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

namespace korvan {
namespace {

struct Entry {
  std::string name;
  std::int64_t size = 0;
  std::time_t created = 0;
  std::time_t modified = 0;
};

enum class EntryKind { kDirectory, kRegularFile };

// Its birth time where the file system keeps one, else the time of its last change.
std::time_t CreationTime(int directoryFd, const char* name, const struct stat& info) {
  struct statx extended {};
  if (statx(directoryFd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME) != 0) {
    return static_cast<std::time_t>(extended.stx_btime.tv_sec);
  }
  return info.st_mtime;
}

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

// The entries of `directory` of that kind, links not followed, without dot-names, with
// `ending` when one is given, in the order of their names.
std::vector<Entry> ListEntries(const std::string& directory, EntryKind kind, std::string_view ending) {
  std::vector<Entry> entries;
  if (directory.empty()) return entries;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return entries;
  const int fd = dirfd(dir);
  while (const dirent* found = readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (!ending.empty() && !EndsWithNoCase(name, ending)) continue;
    struct stat info {};
    if (fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool wanted = kind == EntryKind::kDirectory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!wanted) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(info.st_size),
                       CreationTime(fd, found->d_name, info), info.st_mtime});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeOnce(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One directory name and nothing more: it cannot lead anywhere but into that folder.
bool PlainFolderName(std::string_view name) {
  if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

// A JSON string, safe to embed anywhere: quotes, backslashes, controls and markup characters
// are escaped; other bytes pass as they are.
std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// "YYYYMMDD_hhmmss" at the start of `name` as "YYYY-MM-DD hh:mm:ss", when it reads as a moment.
std::optional<std::string> StampOfName(std::string_view name) {
  if (name.size() < 15 || name[8] != '_' || !AllDigits(name.substr(0, 8)) || !AllDigits(name.substr(9, 6))) {
    return std::nullopt;
  }
  const int year = Number(name.substr(0, 4)), month = Number(name.substr(4, 2)), day = Number(name.substr(6, 2));
  const int hour = Number(name.substr(9, 2)), minute = Number(name.substr(11, 2)), second = Number(name.substr(13, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return std::string(text);
}

// An alarm folder is named after the alarm's start, "YYYYMMDD_hhmmss".
std::string AlarmStart(const Entry& folder) {
  if (folder.name.size() == 15) {
    if (auto stamp = StampOfName(folder.name)) return *stamp;
  }
  return LocalTimeText(folder.created);
}

// An archive picture is named after the moment it was taken, "YYYYMMDD_hhmmssMMMM.jpg" with
// the millisecond in four digits.
std::string PictureTaken(const Entry& picture) {
  const std::string_view name = picture.name;
  if (name.size() == 23 && AllDigits(name.substr(15, 4)) && Number(name.substr(15, 4)) < 1000) {
    if (auto stamp = StampOfName(name)) {
      char millisecond[8];
      std::snprintf(millisecond, sizeof millisecond, ".%03d", Number(name.substr(15, 4)));
      return *stamp + millisecond;
    }
  }
  return LocalTimeText(picture.created);
}

// The number of a video log file, "kv_avi<number>.avi": later files have higher numbers, and
// "kv_avi10" comes after "kv_avi9". -1 when the name holds none.
long long FileNumber(std::string_view name) {
  std::size_t end = name.size() - 4;  // before ".avi"
  std::size_t begin = end;
  while (begin > 0 && name[begin - 1] >= '0' && name[begin - 1] <= '9') --begin;
  if (begin == end || end - begin > 18) return -1;
  long long value = 0;
  for (std::size_t i = begin; i < end; ++i) value = value * 10 + (name[i] - '0');
  return value;
}

// "YYYY-MM-DD hh:mm:ss" one second later.
std::string OneSecondLater(const std::string& time) {
  std::tm fields{};
  if (std::sscanf(time.c_str(), "%d-%d-%d %d:%d:%d", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
                  &fields.tm_hour, &fields.tm_min, &fields.tm_sec) != 6) {
    return time;
  }
  fields.tm_year -= 1900;
  fields.tm_mon -= 1;
  // Plain calendar arithmetic: the zone does not matter for adding a second.
  const std::time_t later = timegm(&fields) + 1;
  std::tm result{};
  gmtime_r(&later, &result);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", result.tm_year + 1900, result.tm_mon + 1,
                result.tm_mday, result.tm_hour, result.tm_min, result.tm_sec);
  return text;
}

// The picture that shows the alarm best: the pictures kept from before it show the scene
// still calm, and the first ones of the alarm often only the edge of what moved, so the first
// picture taken a second or more after the start; the last one when the alarm was shorter.
std::string CoverPicture(const std::vector<Entry>& pictures, const std::string& start) {
  if (pictures.empty()) return {};
  const std::string wanted = OneSecondLater(start);
  for (const Entry& picture : pictures) {
    if (PictureTaken(picture) >= wanted) return picture.name;
  }
  return pictures.back().name;
}

std::string AlarmsJson(const std::string& jpgRoot) {
  struct Alarm {
    std::string folder, start, cover;
    std::size_t pictures = 0;
  };
  std::vector<Alarm> alarms;
  for (const Entry& folder : ListEntries(jpgRoot, EntryKind::kDirectory, {})) {
    const std::vector<Entry> pictures = ListEntries(jpgRoot + folder.name, EntryKind::kRegularFile, ".jpg");
    const std::string start = AlarmStart(folder);
    alarms.push_back({folder.name, start, CoverPicture(pictures, start), pictures.size()});
  }
  std::sort(alarms.begin(), alarms.end(), [](const Alarm& a, const Alarm& b) {
    return a.start != b.start ? a.start > b.start : a.folder > b.folder;
  });
  std::string json = "[";
  for (const Alarm& alarm : alarms) {
    if (json.size() > 1) json += ',';
    json += "{\"folder\":" + JsonString(alarm.folder) + ",\"start\":" + JsonString(alarm.start) +
            ",\"pictures\":" + std::to_string(alarm.pictures) + ",\"cover\":" + JsonString(alarm.cover) + "}";
  }
  return json + "]";
}

std::string VideosJson(const std::string& aviDirectory) {
  std::vector<Entry> videos = ListEntries(aviDirectory, EntryKind::kRegularFile, ".avi");
  std::sort(videos.begin(), videos.end(), [](const Entry& a, const Entry& b) {
    const long long first = FileNumber(a.name), second = FileNumber(b.name);
    return first != second ? first > second : a.name > b.name;
  });
  std::string json = "[";
  for (const Entry& video : videos) {
    if (json.size() > 1) json += ',';
    json += "{\"file\":" + JsonString(video.name) + ",\"size\":" + std::to_string(video.size) +
            ",\"start\":" + JsonString(LocalTimeText(video.created)) +
            ",\"end\":" + JsonString(LocalTimeText(video.modified)) + "}";
  }
  return json + "]";
}

std::string PicturesJson(const std::string& jpgRoot, const std::string& folder) {
  std::string json = "{\"folder\":" + JsonString(folder);
  struct stat info {};
  const bool found = !jpgRoot.empty() && PlainFolderName(folder) &&
                     lstat((jpgRoot + folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  json += found ? ",\"found\":true,\"pictures\":[" : ",\"found\":false,\"pictures\":[";
  if (found) {
    bool first = true;
    for (const Entry& picture : ListEntries(jpgRoot + folder, EntryKind::kRegularFile, ".jpg")) {
      if (!first) json += ',';
      first = false;
      json += "{\"file\":" + JsonString(picture.name) + ",\"size\":" + std::to_string(picture.size) +
              ",\"taken\":" + JsonString(PictureTaken(picture)) + "}";
    }
  }
  return json + "]}";
}

}  // namespace

std::string BuildArchiveIndex(const ArchiveDirectories& directories, std::string_view query) {
  const std::size_t ampersand = query.find('&');
  const std::string jpgRoot = directories.published ? directories.jpgRoot : std::string();
  if (ampersand != std::string_view::npos) return PicturesJson(jpgRoot, DecodeOnce(query.substr(ampersand + 1)));
  if (!directories.published) return "{\"published\":false,\"alarms\":[],\"videos\":[]}";
  return "{\"published\":true,\"alarms\":" + AlarmsJson(jpgRoot) + ",\"videos\":" + VideosJson(directories.aviDirectory) +
         "}";
}

}  // namespace korvan
