/*
 * Implements the file helpers on raw POSIX descriptors. A small owner closes each descriptor on
 * every early return unless Release hands it on, which is how OpenRegularFile's descriptor reaches
 * ReadFileLimited and OpenForAppending's reaches the caller. Opens are non-blocking and fstat
 * confirms a regular file before any byte moves. ReadFileLimited reads to end of file in growing
 * steps under the cap, and WriteFileReplacing writes a uniquely named sibling, closes it to catch
 * late errors and renames it over the target.
 */
#include "platform/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace korvan {
namespace {

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

std::string ErrnoText(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Gives up ownership, so the destructor leaves the descriptor open for whoever took it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now so that a failing close (delayed write errors) can be reported.
  int Close() {
    const int rc = ::close(fd_);
    // Cleared whatever close returned, so the destructor never closes the number a second time.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // write may accept only part of the buffer; the loop resumes after the written bytes and
    // repeats calls cut short by a signal.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A name beside `path` that no other writer uses: process id plus a process-wide counter.
std::string TemporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // The atomic increment gives each call in the process its own number, even across threads.
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

}  // namespace

FileReadResult OpenRegularFile(const std::string& path, int& fd, std::string* error) {
  // fd stays -1 on every failure, so a caller never holds a descriptor it must close.
  fd = -1;
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
  FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (opened.Get() < 0) {
    const int err = errno;
    SetError(error, ErrnoText("cannot open", path, err));
    // Only a missing file counts as kMissing; permission and other open errors are kRefused.
    return err == ENOENT ? FileReadResult::kMissing : FileReadResult::kRefused;
  }
  struct stat st {};
  if (::fstat(opened.Get(), &st) != 0) {
    SetError(error, ErrnoText("cannot examine", path, errno));
    return FileReadResult::kRefused;
  }
  if (!S_ISREG(st.st_mode)) {
    SetError(error, path + " is not a regular file");
    return FileReadResult::kRefused;
  }
  fd = opened.Release();
  return FileReadResult::kRead;
}

FileReadResult ReadFileLimited(const std::string& path, std::vector<std::uint8_t>& data,
                               std::int64_t maxBytes, std::string* error) {
  data.clear();
  int raw = -1;
  const FileReadResult opened = OpenRegularFile(path, raw, error);
  if (opened != FileReadResult::kRead) return opened;
  FileDescriptor fd(raw);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    SetError(error, ErrnoText("cannot examine", path, errno));
    return FileReadResult::kRefused;
  }
  // An oversized file is refused before any buffer is allocated for it.
  if (st.st_size > maxBytes) {
    SetError(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    return FileReadResult::kRefused;
  }
  // The file may grow or shrink while it is read (a producer rewriting it); read to its end but
  // never past the cap.
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  for (;;) {
    // The buffer is full: at the cap, a one-byte probe tells a file of exactly maxBytes (read
    // returns 0) from a longer one; below the cap the buffer grows.
    if (done == data.size()) {
      if (static_cast<std::int64_t>(data.size()) >= maxBytes) {
        std::uint8_t probe = 0;
        const ssize_t extra = ::read(fd.Get(), &probe, 1);
        if (extra > 0) {
          SetError(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
          data.clear();
          return FileReadResult::kRefused;
        }
        break;
      }
      // Growth is 64 KiB at a time, never past the cap: with maxBytes 100000 and a file empty at
      // fstat, the buffer goes 0, 65536, 100000, then the probe decides.
      const std::size_t grown =
          std::min<std::size_t>(static_cast<std::size_t>(maxBytes), data.size() + 65536);
      data.resize(grown);
    }
    const ssize_t n = ::read(fd.Get(), data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, ErrnoText("cannot read", path, errno));
      data.clear();
      return FileReadResult::kRefused;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // A file that shrank after fstat leaves done below the buffer size; this trims the unused tail.
  data.resize(done);
  return FileReadResult::kRead;
}

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& data,
                   std::int64_t maxBytes, std::string* error) {
  return ReadFileLimited(path, data, maxBytes, error) == FileReadResult::kRead;
}

int OpenForAppending(const std::string& path, std::string* error) {
  // Non-blocking: a FIFO without a reader fails at once (ENXIO) instead of waiting for one.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  FileDescriptor fd(::open(path.c_str(), kFlags, 0644));
  if (fd.Get() < 0) {
    // ENXIO: a FIFO without a reader or a device that is not there, never a regular file.
    const int err = errno;
    SetError(error, err == ENXIO ? path + " is not a regular file" : ErrnoText("cannot open", path, err));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    SetError(error, ErrnoText("cannot examine", path, errno));
    return -1;
  }
  // A non-regular file that opened anyway is refused, and fd's destructor closes it.
  if (!S_ISREG(st.st_mode)) {
    SetError(error, path + " is not a regular file");
    return -1;
  }
  return fd.Release();
}

bool WriteFileReplacing(const std::string& path, std::span<const std::uint8_t> data,
                        std::string* error) {
  std::string temporary;
  int raw = -1;
  // Up to 100 names are tried: EEXIST means the name is taken and the next counter value follows,
  // while any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temporary = TemporaryNameFor(path);
    // O_EXCL fails instead of reusing an existing file, and O_NOFOLLOW refuses a symbolic link
    // placed at that name.
    raw = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (raw < 0 && errno != EEXIST) break;
  }
  if (raw < 0) {
    SetError(error, ErrnoText("cannot create", temporary, errno));
    return false;
  }
  FileDescriptor fd(raw);
  if (!WriteAll(fd.Get(), data)) {
    // errno is saved first because unlink may overwrite it.
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, ErrnoText("cannot write", temporary, err));
    return false;
  }
  if (fd.Close() != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, ErrnoText("cannot write", temporary, err));
    return false;
  }
  // rename swaps the complete file in as one step, so readers never see a partial one; when it
  // fails, path keeps its old contents and the temporary is deleted.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, ErrnoText("cannot replace", path, err));
    return false;
  }
  return true;
}

}  // namespace korvan
