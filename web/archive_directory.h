#pragma once
// The archive's directories as the web server reads them for its listings and its archive view.
// Nothing inside the archive is reached through a symbolic link: a link placed in the archive,
// to a folder or to a file, would otherwise show names, sizes and dates from anywhere on the
// disk. The archive directories themselves are opened as the settings name them. Connection
// threads call these; they only read.
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "web/http_owned_fd.h"

namespace korvan {

struct ArchiveEntry {
  std::string name;
  std::int64_t size = 0;
  std::time_t created = 0;   // its birth time where the file system keeps one, else its last write
  std::time_t modified = 0;  // its last write
};

enum class ArchiveEntryKind { kFolder, kFile };

class CArchiveDirectory {
 public:
  CArchiveDirectory() = default;  // not open

  // The archive directory `path` (ending in '/'); not open when it is empty, missing or no
  // directory. Open means it is there, not that it can be read.
  static CArchiveDirectory Open(const std::string& path);

  // The folder `name` right inside this one, never through a link; not open when `name` is
  // more than one name (empty, ".", "..", or holding a "/").
  CArchiveDirectory Folder(std::string_view name) const;

  bool IsOpen() const { return fd_.IsOpen(); }

  // Its folders or its regular files (links are neither), without dot-names, with `ending`
  // (in any case) when one is given, in the order of their names. None when it is not open.
  std::vector<ArchiveEntry> Entries(ArchiveEntryKind kind, std::string_view ending = {}) const;

 private:
  explicit CArchiveDirectory(int fd) : fd_(fd) {}

  COwnedFd fd_;
};

// Whether a folder a request names is one plain directory name, which cannot lead anywhere but
// into that folder: not empty or ".", and holding no "..", "/", "\\", ":" or control character.
bool IsPlainFolderName(std::string_view name);

// A folder name as a request's query carries it, percent-decoded once: "%252e" stays "%2e".
// A "%" without two hexadecimal digits stays as it is.
std::string DecodeFolderName(std::string_view text);

}  // namespace korvan
