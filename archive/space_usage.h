#pragma once
// How much disk the three archives take and how much room their file systems have left. Only
// regular files are counted: a symbolic link is never followed out of the archive it lies in.
#include <cstdint>
#include <optional>
#include <string>

namespace korvan {

// Total size of the regular files directly in `dir` whose names begin with `prefix` and end with
// `suffix` ("event" + ".jpg" for the web archive, "" + ".avi" for the video log); 0 when the
// directory cannot be read.
std::uint64_t UsedByPattern(const std::string& dir, const std::string& prefix, const std::string& suffix);

// Total size of the regular files inside the first-level subdirectories of `root` whose names do
// not begin with '.': the alarm directories of the JPG archive. Files lying in the root and
// deeper levels are not counted.
std::uint64_t UsedByAlarmDirectories(const std::string& root);

struct DiskSpace {
  std::uint64_t capacity = 0;   // bytes of the file system
  std::uint64_t available = 0;  // bytes an ordinary program may still write
};

// The file system holding `dir`, or the nearest existing directory above it when `dir` does not
// exist yet; nothing when even that cannot be asked.
std::optional<DiskSpace> SpaceOf(const std::string& dir);

// A byte count as the "KByte" figures show it: bytes / 1024.
std::string KiloBytesText(std::uint64_t bytes);

}  // namespace korvan
