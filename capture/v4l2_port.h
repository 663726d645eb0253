#pragma once
// The system calls the video capture device makes on a /dev/videoN node, behind an interface
// so that tests drive a scripted camera. The system's port passes each call straight on.
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvan {

class IV4l2Port {
 public:
  virtual ~IV4l2Port() = default;

  // Opens a device node read-write and non-blocking: a descriptor, or minus the error number.
  virtual int Open(const std::string& path) = 0;
  virtual void Close(int fd) = 0;
  // One ioctl: 0, or the error number it failed with (an interrupted call is repeated).
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  // Maps `length` bytes of the device's buffer memory at `offset`; nullptr on failure.
  virtual void* Map(int fd, std::size_t length, std::int64_t offset) = 0;
  virtual void Unmap(void* address, std::size_t length) = 0;
  // Waits at most `timeoutMs` until `fd` has a frame or an error, or `wakeFd` becomes
  // readable. Returns the number of descriptors ready (0 after the time-out) or minus the error
  // number; `deviceEvents` gets the poll events of `fd`.
  virtual int Poll(int fd, int wakeFd, int timeoutMs, short& deviceEvents) = 0;
};

// The computer's device nodes.
IV4l2Port& SystemV4l2Port();

}  // namespace korvan
