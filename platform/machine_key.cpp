/*
 * Builds a 16-digit key that stays the same for an application directory on a given filesystem.
 * FileSystemIdentity picks the most stable description it can find: first a UUID from
 * /dev/disk/by-uuid, then a non-zero statfs filesystem id, then the machine id with the mount
 * point, and finally the bare mount point or path. MachineKeyFromIdentity hashes that text into
 * decimal digits.
 */
#include "platform/machine_key.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/mount_info.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

std::string ReadWholeFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  // Empty when the file cannot be opened or read.
  return in ? content.str() : std::string();
}

std::string Trimmed(std::string text) {
  const auto end = text.find_last_not_of(" \t\r\n");
  // A string of only whitespace becomes empty.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

std::optional<std::string> UuidOfBlockDevice(const std::vector<dev_t>& devices) {
  std::optional<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it("/dev/disk/by-uuid", error), end; !error && it != end;
       it.increment(error)) {
    struct stat info {};
    // stat follows the by-uuid symbolic links to their device nodes, whose st_rdev is the device
    // number compared below.
    if (stat(it->path().c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) continue;
    if (std::find(devices.begin(), devices.end(), info.st_rdev) == devices.end()) continue;
    // The smallest name wins, so the result does not depend on directory order.
    const std::string name = it->path().filename().string();
    if (!found || name < *found) found = name;
  }
  return found;
}

std::uint64_t NonZeroFsid(const std::string& path) {
  struct statfs info {};
  // Zero stands for no usable id, both on failure and when the filesystem reports none.
  if (statfs(path.c_str(), &info) != 0) return 0;
  std::array<std::uint32_t, 2> words{};
  static_assert(sizeof(words) == sizeof(info.f_fsid));
  std::memcpy(words.data(), &info.f_fsid, sizeof(words));
  return (std::uint64_t{words[0]} << 32) | words[1];
}

}  // namespace

std::string FileSystemIdentity(const std::string& appDir) {
  std::error_code error;
  fs::path resolved = fs::canonical(appDir, error);
  // canonical needs the path to exist; otherwise the path is made absolute and normalised without
  // touching the disk.
  if (error) resolved = fs::absolute(appDir, error).lexically_normal();
  const std::string path = resolved.string();

  struct stat info {};
  const bool haveDevice = stat(path.c_str(), &info) == 0;
  const std::vector<MountEntry> mounts = ParseMountInfo(ReadWholeFile("/proc/self/mountinfo"));
  const MountEntry* mount =
      haveDevice ? FindMountFor(mounts, major(info.st_dev), minor(info.st_dev), path) : nullptr;

  if (haveDevice) {
    // A UUID link may point at either the device the directory reports or the block device named
    // as the mount's source, so both are tried.
    std::vector<dev_t> devices{info.st_dev};
    struct stat source {};
    if (mount != nullptr && !mount->source.empty() && mount->source.front() == '/' &&
        stat(mount->source.c_str(), &source) == 0 && S_ISBLK(source.st_mode)) {
      devices.push_back(source.st_rdev);
    }
    if (auto uuid = UuidOfBlockDevice(devices)) return "uuid:" + *uuid;
    if (const std::uint64_t fsid = NonZeroFsid(path); fsid != 0) {
      char digits[17];
      std::snprintf(digits, sizeof(digits), "%016" PRIx64, fsid);
      return std::string("fsid:") + digits;
    }
  }
  // The mount point is used rather than the directory, so every directory on one filesystem gives
  // the same identity.
  const std::string place = mount != nullptr ? mount->mountPoint : path;
  const std::string machineId = Trimmed(ReadWholeFile("/etc/machine-id"));
  if (machineId.empty()) return "path:" + place;
  return "machine:" + machineId + ":" + place;
}

std::string MachineKeyFromIdentity(std::string_view identity) {
  // Each byte is XORed into the 64-bit state and then multiplied, in the FNV-1a manner.
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : identity) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof(digits), "%016" PRIu64,
                static_cast<std::uint64_t>(hash % 10000000000000000ULL));
  return digits;
}

std::string BuildMachineKey(const std::string& appDir) {
  return MachineKeyFromIdentity(FileSystemIdentity(appDir));
}

}  // namespace korvan
