// The port of the real device nodes: each call goes straight to the kernel.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#include "capture/v4l2_port.h"

namespace korvan {
namespace {

// The kernel port that SystemV4l2Port hands out.
class CSystemV4l2Port final : public IV4l2Port {
 public:
  int Open(const std::string& path) override {
    // Non-blocking, so a dequeue answers EAGAIN instead of waiting; close-on-exec keeps the node
    // out of child processes. Failure gives minus errno.
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
  }
  void Close(int fd) override { ::close(fd); }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    int result = 0;
    // An interrupted ioctl is retried; other failures return errno as a positive number, unlike
    // Open and Poll, which negate it.
    do {
      result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result < 0 ? errno : 0;
  }
  void* Map(int fd, std::size_t length, std::int64_t offset) override {
    // Shared and read-write, so the mapping is the driver's buffer itself; MAP_FAILED becomes
    // nullptr.
    void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    return address == MAP_FAILED ? nullptr : address;
  }
  void Unmap(void* address, std::size_t length) override { ::munmap(address, length); }
  int Poll(int fd, int wakeFd, int timeoutMs, short& deviceEvents) override {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    // A negative wake descriptor is left out and only the device is polled; device events are
    // reported only when something is ready.
    const int result = ::poll(fds, wakeFd >= 0 ? 2 : 1, timeoutMs);
    deviceEvents = result > 0 ? fds[0].revents : 0;
    return result < 0 ? -errno : result;
  }
};

}  // namespace

IV4l2Port& SystemV4l2Port() {
  // One function-local object, built on the first call and shared by every caller.
  static CSystemV4l2Port port;
  return port;
}

}  // namespace korvan
