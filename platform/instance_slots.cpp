#include "platform/instance_slots.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace korvan {
namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Opens the lock directory, creating it when missing; -1 (with `error` set) when it is unsafe.
int OpenLockDirectory(const std::string& dir, std::string& error) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "cannot create " + dir + ": " + ErrnoText(errno);
    return -1;
  }
  // O_NOFOLLOW: a symbolic link planted in the directory's place is refused, not followed.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    error = dir + (err == ELOOP || err == ENOTDIR ? " is not a real directory"
                                                  : " cannot be opened: " + ErrnoText(err));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot examine " + dir + ": " + ErrnoText(errno);
  } else if (st.st_uid != ::geteuid()) {
    error = dir + " belongs to another user";
  } else if ((st.st_mode & 077) != 0) {
    error = dir + " is open to other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
            std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) +
            "); it must be 700";
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

enum class LockOutcome { Taken, Busy, Failed };

// Takes the exclusive lock of file `name` (mode 0600, created when missing) in the directory
// open as `dirFd`; on Taken `lockFd` holds the lock until it is closed.
LockOutcome LockFileIn(int dirFd, const std::string& dir, const std::string& name, int& lockFd,
                       std::string& error) {
  const int fd =
      ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    error = "cannot open " + dir + "/" + name + ": " + ErrnoText(errno);
    return LockOutcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = dir + "/" + name + " is not a regular file";
    return LockOutcome::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return LockOutcome::Busy;  // another station holds it
    error = "cannot lock " + dir + "/" + name + ": " + ErrnoText(err);
    return LockOutcome::Failed;
  }
  // The holder's process id, for a person looking at the directory; not relied upon.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  lockFd = fd;
  return LockOutcome::Taken;
}

}  // namespace

CInstanceSlots::CInstanceSlots(std::string dir, int limit) : dir_(std::move(dir)), limit_(limit) {}

CInstanceSlots::~CInstanceSlots() { Release(); }

std::string CInstanceSlots::DefaultDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/korvan";
  return "/tmp/korvan-" + std::to_string(::geteuid());
}

bool CInstanceSlots::Acquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  const int dirFd = OpenLockDirectory(dir_, error_);
  if (dirFd < 0) return false;
  for (int slot = 0; slot < limit_; ++slot) {
    const LockOutcome outcome = LockFileIn(dirFd, dir_, "slot" + std::to_string(slot), fd_, error_);
    if (outcome == LockOutcome::Busy) continue;
    if (outcome == LockOutcome::Taken) slot_ = slot;
    break;
  }
  ::close(dirFd);
  return fd_ >= 0;
}

void CInstanceSlots::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // drops the lock
  fd_ = -1;
  slot_ = -1;
}

CCameraLock::CCameraLock(std::string dir, std::optional<int> camera)
    : dir_(std::move(dir)), name_(FileName(camera)) {}

CCameraLock::~CCameraLock() { Release(); }

std::string CCameraLock::FileName(std::optional<int> camera) {
  return camera ? "camera" + std::to_string(*camera) : std::string("camera");
}

bool CCameraLock::Acquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  const int dirFd = OpenLockDirectory(dir_, error_);
  if (dirFd < 0) return false;
  LockFileIn(dirFd, dir_, name_, fd_, error_);
  ::close(dirFd);
  return fd_ >= 0;
}

void CCameraLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // drops the lock
  fd_ = -1;
}

}  // namespace korvan
