#include "web/archive_index.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "web/archive_directory.h"

namespace korvan {
namespace {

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

// "YYYY-MM-DD hh:mm:ss".
std::string TimeText(const std::tm& fields) {
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  return TimeText(local);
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
  std::tm fields{};
  fields.tm_year = Number(name.substr(0, 4)) - 1900;
  fields.tm_mon = Number(name.substr(4, 2)) - 1;
  fields.tm_mday = Number(name.substr(6, 2));
  fields.tm_hour = Number(name.substr(9, 2));
  fields.tm_min = Number(name.substr(11, 2));
  fields.tm_sec = Number(name.substr(13, 2));
  if (fields.tm_mon < 0 || fields.tm_mon > 11 || fields.tm_mday < 1 || fields.tm_mday > 31 || fields.tm_hour > 23 ||
      fields.tm_min > 59 || fields.tm_sec > 60) {
    return std::nullopt;
  }
  return TimeText(fields);
}

// An alarm folder is named after the alarm's start, "YYYYMMDD_hhmmss".
std::string AlarmStart(const ArchiveEntry& folder) {
  if (folder.name.size() == 15) {
    if (auto stamp = StampOfName(folder.name)) return *stamp;
  }
  return LocalTimeText(folder.created);
}

// An archive picture is named after the moment it was taken, "YYYYMMDD_hhmmssMMMM.jpg" with
// the millisecond in four digits.
std::string PictureTaken(const ArchiveEntry& picture) {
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
  return TimeText(result);
}

// The picture that shows the alarm best: the pictures kept from before it show the scene
// still calm, and the first ones of the alarm often only the edge of what moved, so the first
// picture taken a second or more after the start; the last one when the alarm was shorter.
std::string CoverPicture(const std::vector<ArchiveEntry>& pictures, const std::string& start) {
  if (pictures.empty()) return {};
  const std::string wanted = OneSecondLater(start);
  for (const ArchiveEntry& picture : pictures) {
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
  const CArchiveDirectory root = CArchiveDirectory::Open(jpgRoot);
  for (const ArchiveEntry& folder : root.Entries(ArchiveEntryKind::kFolder)) {
    const std::vector<ArchiveEntry> pictures = root.Folder(folder.name).Entries(ArchiveEntryKind::kFile, ".jpg");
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
  std::vector<ArchiveEntry> videos = CArchiveDirectory::Open(aviDirectory).Entries(ArchiveEntryKind::kFile, ".avi");
  std::sort(videos.begin(), videos.end(), [](const ArchiveEntry& a, const ArchiveEntry& b) {
    const long long first = FileNumber(a.name), second = FileNumber(b.name);
    return first != second ? first > second : a.name > b.name;
  });
  std::string json = "[";
  for (const ArchiveEntry& video : videos) {
    if (json.size() > 1) json += ',';
    json += "{\"file\":" + JsonString(video.name) + ",\"size\":" + std::to_string(video.size) +
            ",\"start\":" + JsonString(LocalTimeText(video.created)) +
            ",\"end\":" + JsonString(LocalTimeText(video.modified)) + "}";
  }
  return json + "]";
}

std::string PicturesJson(const std::string& jpgRoot, const std::string& folder) {
  std::string json = "{\"folder\":" + JsonString(folder);
  // Hidden folders are not alarms: the view lists none, so it opens none either.
  const CArchiveDirectory alarm = IsPlainFolderName(folder) && !folder.starts_with('.')
                                      ? CArchiveDirectory::Open(jpgRoot).Folder(folder)
                                      : CArchiveDirectory();
  const bool found = alarm.IsOpen();
  json += found ? ",\"found\":true,\"pictures\":[" : ",\"found\":false,\"pictures\":[";
  if (found) {
    bool first = true;
    for (const ArchiveEntry& picture : alarm.Entries(ArchiveEntryKind::kFile, ".jpg")) {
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
  if (ampersand != std::string_view::npos) return PicturesJson(jpgRoot, DecodeFolderName(query.substr(ampersand + 1)));
  if (!directories.published) return "{\"published\":false,\"alarms\":[],\"videos\":[]}";
  return "{\"published\":true,\"alarms\":" + AlarmsJson(jpgRoot) + ",\"videos\":" + VideosJson(directories.aviDirectory) +
         "}";
}

}  // namespace korvan
