/*
 * Formats alarm directory and picture names from a local date and time. Also creates an alarm
 * directory and reports whether it exists afterwards.
 */
#include "archive/alarm_file_names.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korvan {

std::string AlarmDirectoryName(const std::string& jpgDir, const LocalDateTime& start) {
  char name[32];
  // Each field is zero-padded to its width, so month 3 is written "03".
  std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d/", start.date.year,
                start.date.month, start.date.day, start.hour, start.minute, start.second);
  return jpgDir + name;
}

std::string AlarmPictureName(const std::string& directory, const LocalDateTime& taken) {
  char name[40];
  // The millisecond is padded to four digits, so 7 ms is written "0007".
  std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d%04d.jpg", taken.date.year,
                taken.date.month, taken.date.day, taken.hour, taken.minute, taken.second, taken.millisecond);
  return directory + name;
}

bool CreateAlarmDirectory(const std::string& directory, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  std::error_code probe;
  // Success means the directory exists afterwards, so one that already existed counts. ec only
  // supplies the reason when it does not exist.
  if (std::filesystem::is_directory(directory, probe)) return true;
  if (error != nullptr) {
    *error = "cannot create directory " + directory + (ec ? ": " + ec.message() : std::string());
  }
  return false;
}

}  // namespace korvan
