/*
 * Reads a regular file whole and tells whether it changed during the read, by comparing the
 * identity fstat gives before and after the read on the same open descriptor. StatPictureFile
 * gives the same identity from the path alone, so a caller can compare it with the identity of the
 * last read without reading the file again.
 */
#include "capture/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>


namespace korvan {
namespace {

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity identity;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  // Widened to 64 bits before the multiply; tv_sec 5 and tv_nsec 250 give 5000000250.
  identity.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  identity.changedNs = std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
  return identity;
}

// Closes the descriptor on every return path of the read; copying is deleted so that one
// descriptor is never closed twice.
class FileCloser {
 public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() { ::close(fd_); }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

 private:
  int fd_;
};

}  // namespace

bool StatPictureFile(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  // stat follows symbolic links; S_ISREG turns away directories, FIFOs and device nodes.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  identity = IdentityOf(st);
  return true;
}

PictureFileState ReadPictureFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                                 FileIdentity& identity) {
  // Non-blocking so that a FIFO put in the picture's place cannot hang the capture thread.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A missing file, or a missing directory on its path, counts as missing; any other failure,
    // such as denied permission, counts as unreadable.
    return errno == ENOENT || errno == ENOTDIR ? PictureFileState::kMissing
                                               : PictureFileState::kUnreadable;
  }
  FileCloser closer(fd);
  struct stat before {};
  // fstat on the open descriptor judges the file that was actually opened, even if the path is
  // renamed meanwhile; the size cap is checked before the buffer grows.
  if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > kMaxSourcePictureBytes) {
    return PictureFileState::kUnreadable;
  }
  bytes.resize(static_cast<std::size_t>(before.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return PictureFileState::kUnreadable;
    if (got == 0) break;  // shortened meanwhile: the identity check below notices
    done += static_cast<std::size_t>(got);
  }
  // Shrinks to what was read. A file that grew is read only up to its old size; the changed size
  // then shows in the identity.
  bytes.resize(done);
  struct stat after {};
  if (::fstat(fd, &after) != 0) return PictureFileState::kUnreadable;
  identity = IdentityOf(after);
  // If a writer appends 100 bytes during the read, the sizes differ and the result is kUnsettled.
  // The identity is still filled in, with the later state.
  if (!(IdentityOf(before) == identity)) return PictureFileState::kUnsettled;
  return PictureFileState::kRead;
}

}  // namespace korvan
