/*
 * Measures how much disk the archives take and how much room is left, using std::filesystem with
 * error codes so that no failure throws. SumFiles walks one directory level and adds up regular
 * files. UsedByPattern filters them by name, and UsedByAlarmDirectories applies SumFiles to each
 * first-level subdirectory. An unreadable directory or entry adds nothing instead of failing the
 * sum.
 */
#include "archive/space_usage.h"

#include <filesystem>
#include <system_error>

namespace korvan {
namespace {

namespace fs = std::filesystem;

bool Matches(const std::string& name, const std::string& prefix, const std::string& suffix) {
  // Checking the length first keeps the suffix offset from underflowing and stops prefix and
  // suffix from overlapping: "ab" with prefix "ab" and suffix "b" is 2 < 3, so it does not match.
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Sizes of the regular files directly in `dir` that `take` accepts by name.
template <typename Take>
std::uint64_t SumFiles(const fs::path& dir, Take take) {
  std::uint64_t total = 0;
  std::error_code ec;
  // The first iteration error ends the walk, and the total found so far is returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    // is_regular_file follows links, so the is_symlink test is what keeps a link to a file from
    // being counted.
    if (!it->is_regular_file(entryError) || it->is_symlink(entryError)) continue;
    if (!take(it->path().filename().string())) continue;
    const std::uintmax_t size = it->file_size(entryError);
    // A size that cannot be read counts as 0 rather than ending the walk.
    if (!entryError) total += size;
  }
  return total;
}

}  // namespace

std::uint64_t UsedByPattern(const std::string& dir, const std::string& prefix, const std::string& suffix) {
  return SumFiles(dir, [&](const std::string& name) { return Matches(name, prefix, suffix); });
}

std::uint64_t UsedByAlarmDirectories(const std::string& root) {
  std::uint64_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entryError;
    if (it->is_symlink(entryError) || !it->is_directory(entryError)) continue;
    // Hidden directories are never counted as alarm directories.
    if (it->path().filename().string().starts_with('.')) continue;
    total += SumFiles(it->path(), [](const std::string&) { return true; });
  }
  return total;
}

std::optional<DiskSpace> SpaceOf(const std::string& dir) {
  fs::path at = dir.empty() ? fs::path(".") : fs::path(dir);
  std::error_code ec;
  while (!fs::exists(at, ec) && at.has_parent_path() && at.parent_path() != at) at = at.parent_path();
  const fs::space_info info = fs::space(at, ec);
  // Any error left by the exists loop is overwritten by space, so only space's own failure decides
  // here.
  if (ec) return std::nullopt;
  return DiskSpace{info.capacity, info.available};
}

// Integer division truncates: 1023 bytes give "0" and 2048 give "2".
std::string KiloBytesText(std::uint64_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace korvan
