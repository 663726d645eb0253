#pragma once
// The mount table of this process as the kernel lists it in /proc/self/mountinfo.
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

struct MountEntry {
  unsigned major = 0;  // device number of the mounted file system
  unsigned minor = 0;
  std::string mountPoint;  // octal escapes (\040 for a blank) decoded
  std::string fsType;
  std::string source;  // e.g. "/dev/sda2", "tmpfs", "overlay"
};

// Parses the text of a mountinfo file; lines that do not have the kernel's shape are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The entry of device major:minor whose mount point is the longest one containing `path` (an
// absolute path without symbolic links); nullptr when there is none.
const MountEntry* FindMountFor(const std::vector<MountEntry>& entries, unsigned major,
                               unsigned minor, std::string_view path);

}  // namespace korvan
