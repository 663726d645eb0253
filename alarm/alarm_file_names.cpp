/*
 * Breaks wall-clock times into local fields, formats them into the alarm archive's directory and
 * picture names, and creates an alarm's directory. ToLocalStamp feeds both name builders: the
 * directory name is built and created first with CreateAlarmDirectory, then each picture is named
 * inside it.
 */
#include "alarm/alarm_file_names.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace korvan {

WallTime SystemWallNow() { return std::chrono::system_clock::now(); }

LocalStamp ToLocalStamp(WallTime time) {
  using namespace std::chrono;
  // Whole seconds rounded down, so that times before 1970 keep a millisecond in 0..999.
  const auto seconds = floor<std::chrono::seconds>(time);
  const std::time_t whole = system_clock::to_time_t(seconds);
  std::tm local{};
  localtime_r(&whole, &local);
  LocalStamp stamp;
  stamp.year = local.tm_year + 1900;
  stamp.month = local.tm_mon + 1;
  stamp.day = local.tm_mday;
  stamp.hour = local.tm_hour;
  stamp.minute = local.tm_min;
  stamp.second = local.tm_sec;
  // For a time 1.5 s before 1970, seconds is -2 s and the remainder is 500 ms rather than -500.
  stamp.millisecond = static_cast<int>(duration_cast<milliseconds>(time - seconds).count());
  return stamp;
}

std::string AlarmDirectoryName(const std::string& jpgDir, const LocalStamp& start) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d/", start.year, start.month,
                start.day, start.hour, start.minute, start.second);
  return jpgDir + name;
}

std::string AlarmPictureName(const std::string& directory, const LocalStamp& taken) {
  char name[40];
  // %04d pads the millisecond to four digits, so 7 ms becomes "0007" and names within one second
  // still sort by time.
  std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d%04d.jpg", taken.year, taken.month,
                taken.day, taken.hour, taken.minute, taken.second, taken.millisecond);
  return directory + name;
}

bool CreateAlarmDirectory(const std::string& directory, std::string* error) {
  std::error_code ec;
  // The error of create_directories only feeds the message; success means a directory exists
  // afterwards, so one that already existed counts as created.
  std::filesystem::create_directories(directory, ec);
  std::error_code probe;
  if (std::filesystem::is_directory(directory, probe)) return true;
  if (error != nullptr) {
    *error = "cannot create directory " + directory + (ec ? ": " + ec.message() : std::string());
  }
  return false;
}

}  // namespace korvan
