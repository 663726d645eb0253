#include "web/archive_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace korvan {
namespace {

// When the entry came to be: its birth time where the file system keeps one, else the time of
// its last change.
std::time_t CreationTime(int directoryFd, const char* name, const struct stat& info) {
  struct statx extended {};
  if (statx(directoryFd, name, AT_SYMLINK_NOFOLLOW, STATX_BTIME, &extended) == 0 &&
      (extended.stx_mask & STATX_BTIME) != 0) {
    return static_cast<std::time_t>(extended.stx_btime.tv_sec);
  }
  return info.st_mtime;
}

bool EndsWithNoCase(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  return std::equal(ending.begin(), ending.end(), name.end() - static_cast<std::ptrdiff_t>(ending.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsPlainFolderName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F;
  });
}

CArchiveDirectory CArchiveDirectory::Open(const std::string& path) {
  if (path.empty()) return {};
  return CArchiveDirectory(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

CArchiveDirectory CArchiveDirectory::Folder(std::string_view name) const {
  // O_NOFOLLOW guards only the last part of a path: a name with a "/" could pass through a link.
  if (!IsOpen() || name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return {};
  }
  const std::string terminated(name);
  return CArchiveDirectory(openat(fd_.Get(), terminated.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

std::vector<ArchiveEntry> CArchiveDirectory::Entries(ArchiveEntryKind kind, std::string_view ending) const {
  std::vector<ArchiveEntry> entries;
  if (!IsOpen()) return entries;
  // The handle only names the directory (a folder that cannot be read is still there); reading
  // opens it afresh, so every reading also starts at its first entry.
  const int readFd = openat(fd_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readFd < 0) return entries;
  DIR* dir = fdopendir(readFd);
  if (dir == nullptr) {
    close(readFd);
    return entries;
  }
  while (const dirent* found = readdir(dir)) {
    const std::string_view name = found->d_name;
    if (name.empty() || name.front() == '.') continue;
    if (!ending.empty() && !EndsWithNoCase(name, ending)) continue;
    struct stat info {};
    if (fstatat(readFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const bool wanted = kind == ArchiveEntryKind::kFolder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    if (!wanted) continue;
    entries.push_back({std::string(name), static_cast<std::int64_t>(info.st_size),
                       CreationTime(readFd, found->d_name, info), info.st_mtime});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const ArchiveEntry& a, const ArchiveEntry& b) { return a.name < b.name; });
  return entries;
}

std::string DecodeFolderName(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace korvan
