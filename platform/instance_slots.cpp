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

}  // namespace

CInstanceSlots::CInstanceSlots(std::string dir, int limit) : dir_(std::move(dir)), limit_(limit) {}

CInstanceSlots::~CInstanceSlots() { Release(); }

std::string CInstanceSlots::DefaultDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return std::string(runtime) + "/korvan";
  return "/tmp/korvan-" + std::to_string(::geteuid());
}

bool CInstanceSlots::Fail(const std::string& text) {
  error_ = text;
  return false;
}

// Opens the slot directory, creating it when missing; -1 (with error_ set) when it is unsafe.
int CInstanceSlots::OpenDirectory() {
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    Fail("cannot create " + dir_ + ": " + ErrnoText(errno));
    return -1;
  }
  // O_NOFOLLOW: a symbolic link planted in the directory's place is refused, not followed.
  const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    Fail(dir_ + (err == ELOOP || err == ENOTDIR ? " is not a real directory"
                                                : " cannot be opened: " + ErrnoText(err)));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Fail("cannot examine " + dir_ + ": " + ErrnoText(errno));
  } else if (st.st_uid != ::geteuid()) {
    Fail(dir_ + " belongs to another user");
  } else if ((st.st_mode & 077) != 0) {
    Fail(dir_ + " is open to other users (mode " + std::to_string((st.st_mode >> 6) & 7) +
         std::to_string((st.st_mode >> 3) & 7) + std::to_string(st.st_mode & 7) +
         "); it must be 700");
  } else {
    return fd;
  }
  ::close(fd);
  return -1;
}

bool CInstanceSlots::Acquire() {
  if (fd_ >= 0) return true;
  error_.clear();
  const int dirFd = OpenDirectory();
  if (dirFd < 0) return false;
  bool ok = false;
  for (int slot = 0; slot < limit_ && fd_ < 0; ++slot) {
    const std::string name = "slot" + std::to_string(slot);
    const int fd =
        ::openat(dirFd, name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      Fail("cannot open " + dir_ + "/" + name + ": " + ErrnoText(errno));
      break;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Fail(dir_ + "/" + name + " is not a regular file");
      break;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) continue;  // another station holds it
      Fail("cannot lock " + dir_ + "/" + name + ": " + ErrnoText(err));
      break;
    }
    fd_ = fd;
    slot_ = slot;
    ok = true;
    // The holder's process id, for a person looking at the directory; not relied upon.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
      [[maybe_unused]] const ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
  }
  ::close(dirFd);
  return ok;
}

void CInstanceSlots::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // drops the lock
  fd_ = -1;
  slot_ = -1;
}

}  // namespace korvan
