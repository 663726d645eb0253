#pragma once
// Names of the JPEG archive: one directory per alarm, "<JPGDir>YYYYMMDD_hhmmss/", holding
// pictures named "YYYYMMDD_hhmmssmmmm.jpg" (the last four digits are the millisecond). All
// times are local, so the names of one directory sort in the order the pictures were taken.
#include <chrono>
#include <functional>
#include <string>

namespace korvan {

using WallTime = std::chrono::system_clock::time_point;
// The wall clock, replaceable so that tests can name the time.
using WallClock = std::function<WallTime()>;

WallTime SystemWallNow();

// A wall-clock time broken down in the local time zone.
struct LocalStamp {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalStamp ToLocalStamp(WallTime time);

// `jpgDir` (ending in '/') followed by "YYYYMMDD_hhmmss/".
std::string AlarmDirectoryName(const std::string& jpgDir, const LocalStamp& start);

// `directory` (ending in '/') followed by "YYYYMMDD_hhmmssmmmm.jpg".
std::string AlarmPictureName(const std::string& directory, const LocalStamp& taken);

// Creates `directory` with its missing parents; true when it exists afterwards.
bool CreateAlarmDirectory(const std::string& directory, std::string* error = nullptr);

}  // namespace korvan
