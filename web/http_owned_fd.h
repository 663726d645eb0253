#pragma once
// A file descriptor that closes itself: sockets, the web root and the files sent from it.
#include <unistd.h>

#include <utility>

namespace korvan {

class COwnedFd {
 public:
  COwnedFd() = default;
  explicit COwnedFd(int fd) : fd_(fd) {}
  ~COwnedFd() { Reset(); }
  COwnedFd(COwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  COwnedFd& operator=(COwnedFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  COwnedFd(const COwnedFd&) = delete;
  COwnedFd& operator=(const COwnedFd&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

}  // namespace korvan
