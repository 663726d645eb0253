/*
 * Removes archive entries through opened directory descriptors. Each directory is opened once, and
 * its entries are then listed, classified and unlinked relative to that descriptor, so removals do
 * not look a path up again. Only the archive root given by the caller is opened with links
 * followed. Every subdirectory is opened with O_NOFOLLOW, and entries are classified with
 * AT_SYMLINK_NOFOLLOW, so a link is unlinked like a file. An alarm directory is first emptied of
 * its non-directories and then removed with AT_REMOVEDIR, which fails when anything is left in it.
 */
#include "archive/archive_emptying.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace korvan {
namespace {

// An open directory, read entry by entry; closed with the object.
class CDirectory {
 public:
  // Opens `name` relative to `parent`, refusing a symbolic link.
  CDirectory(int parent, const std::string& name) : CDirectory(parent, name, O_NOFOLLOW) {}
  // Opens the archive's own directory at `path`, which may well be a link to another disk.
  explicit CDirectory(const std::string& path) : CDirectory(AT_FDCWD, path, 0) {}
  // The descriptor is closed here by hand when fdopendir fails, because only a successful
  // fdopendir hands it over to the DIR that the destructor closes.
  CDirectory(int parent, const std::string& name, int flags) {
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    if (fd >= 0) {
      dir_ = ::fdopendir(fd);
      if (dir_ == nullptr) ::close(fd);
    }
  }
  ~CDirectory() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  CDirectory(const CDirectory&) = delete;
  CDirectory& operator=(const CDirectory&) = delete;

  bool Open() const { return dir_ != nullptr; }
  int Fd() const { return ::dirfd(dir_); }

  // The names of the entries of kind `directories` (true: real directories, false: everything
  // else, links included), without "." and "..".
  std::vector<std::string> Names(bool directories) const {
    std::vector<std::string> names;
    ::rewinddir(dir_);
    while (const dirent* entry = ::readdir(dir_)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info {};
      // An entry that vanished or cannot be stat'ed after readdir is skipped. Because links are
      // not followed, a link to a directory lands among the non-directories.
      if (::fstatat(Fd(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(info.st_mode) == directories) names.emplace_back(name);
    }
    return names;
  }

 private:
  DIR* dir_ = nullptr;
};

// The size test comes first so that prefix and suffix cannot overlap: "ab" fails prefix "a" with
// suffix "ab", since 2 < 1 + 2.
bool Matches(const std::string& name, const std::string& prefix, const std::string& suffix) {
  return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The inner scope closes the subdirectory before its removal is tried. A file that could not be
// unlinked, or any subdirectory, leaves it non-empty, and then the final unlinkat fails.
bool RemoveDirectoryAt(int parent, const std::string& name) {
  {
    const CDirectory dir(parent, name);
    if (!dir.Open()) return false;
    for (const std::string& file : dir.Names(false)) ::unlinkat(dir.Fd(), file.c_str(), 0);
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

}  // namespace

std::size_t RemoveMatchingFiles(const std::string& dir, const std::string& prefix, const std::string& suffix) {
  const CDirectory directory(dir);
  if (!directory.Open()) return 0;
  std::size_t removed = 0;
  for (const std::string& name : directory.Names(false)) {
    if (Matches(name, prefix, suffix) && ::unlinkat(directory.Fd(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

bool RemoveAlarmDirectory(const std::string& parent, const std::string& name) {
  const CDirectory directory(parent);
  return directory.Open() && RemoveDirectoryAt(directory.Fd(), name);
}

std::size_t EmptyAlarmDirectories(const std::string& root) {
  const CDirectory directory(root);
  if (!directory.Open()) return 0;
  std::size_t removed = 0;
  for (const std::string& name : directory.Names(true)) {
    // Directories whose names begin with '.' are skipped, so they stay with their contents.
    if (!name.starts_with('.') && RemoveDirectoryAt(directory.Fd(), name)) ++removed;
  }
  return removed;
}

}  // namespace korvan
