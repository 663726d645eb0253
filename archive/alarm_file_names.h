#pragma once
// Names of the JPEG archive: one directory per alarm, "<JPGDir>YYYYMMDD_hhmmss/", holding
// pictures named "YYYYMMDD_hhmmssmmmm.jpg" (the last four digits are the millisecond). All
// times are local, so the names of one directory sort in the order the pictures were taken.
#include <string>

#include "platform/clock.h"

namespace korvan {

// `jpgDir` (ending in '/') followed by "YYYYMMDD_hhmmss/".
std::string AlarmDirectoryName(const std::string& jpgDir, const LocalDateTime& start);

// `directory` (ending in '/') followed by "YYYYMMDD_hhmmssmmmm.jpg".
std::string AlarmPictureName(const std::string& directory, const LocalDateTime& taken);

// Creates `directory` with its missing parents; true when it exists afterwards.
bool CreateAlarmDirectory(const std::string& directory, std::string* error = nullptr);

}  // namespace korvan
