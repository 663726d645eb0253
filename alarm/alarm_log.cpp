#include "alarm/alarm_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/file_bytes.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "support/printable_line.h"
#include "support/station_file.h"

namespace korvan {

std::string DefaultAlarmLogPath() { return ResolveCameraSuffix(GetAppDir() + "alarm#_CAM.log"); }

std::string OlderLogPath(const std::string& path) { return path + ".1"; }

std::string FormatAlarmLogLine(const LocalDateTime& s, std::string_view text) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d.%02d  ", s.date.year, s.date.month,
                s.date.day, s.hour, s.minute, s.second);
  std::string line(stamp);
  line.append(text);
  return line;
}

CAlarmLog::CAlarmLog(const IClock& clock, std::size_t capacity)
    : clock_(clock), capacity_(capacity == 0 ? 1 : capacity) {}

std::string CAlarmLog::Append(std::string_view text) {
  // Camera names and translations reach this line: one clean line, whatever they hold.
  std::string line = FormatAlarmLogLine(clock_.LocalNow(), PrintableLine(text));
  lines_.push_back(line);
  while (lines_.size() > capacity_) lines_.pop_front();
  if (!filePath_.empty()) fileWritable_ = WriteToFile(line);
  if (echo_) std::fprintf(stderr, "%s\n", line.c_str());
  // A listener may unsubscribe itself or others while being called.
  std::vector<int> ids;
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (int id : ids) {
    auto it = listeners_.find(id);
    if (it != listeners_.end()) it->second(line);
  }
  return line;
}

int CAlarmLog::Subscribe(Listener listener) {
  const int id = nextListenerId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

bool CAlarmLog::WriteToFile(const std::string& line) {
  std::string error;
  const int fd = OpenForAppending(filePath_, &error);
  if (fd < 0) {
    // Said once per file: a log that cannot be written would otherwise repeat it every line.
    if (refusalReportedFor_ != filePath_) ReportIgnoredFile(error);
    refusalReportedFor_ = filePath_;
    return false;
  }
  const std::string record = line + '\n';
  // One write per line, so lines of concurrent writers never interleave.
  ssize_t written = -1;
  do {
    written = ::write(fd, record.data(), record.size());
  } while (written < 0 && errno == EINTR);
  struct stat info {};
  const bool full = ::fstat(fd, &info) == 0 && static_cast<std::uintmax_t>(info.st_size) >= maxFileBytes_;
  ::close(fd);
  // A full file becomes the one older file kept (replacing the one before); the next line
  // begins a new file. Only this station writes its log, so nothing races the rename.
  if (full) ::rename(filePath_.c_str(), OlderLogPath(filePath_).c_str());
  return written == static_cast<ssize_t>(record.size());
}

}  // namespace korvan
