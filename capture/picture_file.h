#pragma once
// Reading a picture file that another program keeps rewriting, and telling whether it has
// changed since it was last read.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

// The largest picture a picture source takes (a file, or a download): larger is no camera
// picture, and reading it would hold that much memory.
inline constexpr std::int64_t kMaxSourcePictureBytes = std::int64_t{32} * 1024 * 1024;

// What tells one version of a file from the next without reading it.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FileIdentity&) const = default;
};

enum class PictureFileState {
  kRead,        // the whole file is in the buffer
  kMissing,     // there is no file
  kUnsettled,   // the file changed while it was read
  kUnreadable,  // not a regular file, larger than kMaxSourcePictureBytes, or a read error
};

// The identity of the regular file at `path`; false when there is none.
bool StatPictureFile(const std::string& path, FileIdentity& identity);

// Reads the whole regular file at `path` into `bytes` (its storage is reused) and reports the
// identity it had while it was read.
PictureFileState ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                                 FileIdentity& identity);

}  // namespace korvan
