#pragma once
// The progress log of the alarm sequence: lines "YYYY-MM-DD hh:mm.ss  text" in local time. The
// newest lines stay in memory for the "Alarm Settings" window, every line is appended to the
// station's per-camera log file and, for a station without a window, echoed to standard error.
// Used on the timer host's thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace korvan {

// "<station directory>alarm_CAM<n>.log" ("alarm.log" without a camera number).
std::string DefaultAlarmLogPath();

// Where a full log file goes: "<path>.1".
std::string OlderLogPath(const std::string& path);

// "%04d-%02d-%02d %02d:%02d.%02d  %s".
std::string FormatAlarmLogLine(const LocalDateTime& stamp, std::string_view text);

class CAlarmLog {
 public:
  using Listener = std::function<void(const std::string& line)>;
  static constexpr std::size_t kDefaultCapacity = 1000;
  static constexpr std::uintmax_t kDefaultFileLimit = 1024 * 1024;

  // `clock` names the lines' times and outlives the log.
  explicit CAlarmLog(const IClock& clock = SystemClock(), std::size_t capacity = kDefaultCapacity);

  // File the lines are appended to; "" keeps them in memory only.
  void SetFilePath(std::string path) { filePath_ = std::move(path); }
  const std::string& FilePath() const { return filePath_; }
  void SetFileLimit(std::uintmax_t bytes) { maxFileBytes_ = bytes; }
  // Echo every line to standard error (headless stations).
  void SetEchoToStderr(bool on) { echo_ = on; }

  // Adds a line stamped with the current local time; line breaks in `text` become spaces so
  // that one entry stays one line. Returns the line.
  std::string Append(std::string_view text);

  // The newest lines kept, oldest first.
  const std::deque<std::string>& Lines() const { return lines_; }
  // Empties the lines kept in memory; the file keeps them.
  void Clear() { lines_.clear(); }

  // Calls `listener` with every new line until Unsubscribe(id).
  int Subscribe(Listener listener);
  void Unsubscribe(int id) { listeners_.erase(id); }

  // False after a line could not be written to the file (true again after the next success).
  bool FileWritable() const { return fileWritable_; }

 private:
  bool WriteToFile(const std::string& line);

  const IClock& clock_;
  std::size_t capacity_;
  std::deque<std::string> lines_;
  std::string filePath_;
  std::uintmax_t maxFileBytes_ = kDefaultFileLimit;
  bool echo_ = false;
  bool fileWritable_ = true;
  std::string refusalReportedFor_;  // the file whose refusal was reported last
  int nextListenerId_ = 1;
  std::map<int, Listener> listeners_;
};

}  // namespace korvan
