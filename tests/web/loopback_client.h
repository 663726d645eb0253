#pragma once
// A raw TCP client on loopback for the server tests, like nc: connect, write bytes, read to the
// end of the stream. Reads give up after a generous safety limit so a fault fails the test
// instead of hanging it.
#include <cstdint>
#include <string>
#include <string_view>

namespace korvan::test {

class CLoopbackClient {
 public:
  // A `receiveBuffer` above 0 makes the receive buffer that small, so that a client that does
  // not read stalls the server soon. `source` (such as "127.0.0.2", which Linux routes to the
  // loopback device too) makes the client come from another address than 127.0.0.1.
  explicit CLoopbackClient(std::uint16_t port, int receiveBuffer = 0, const char* source = nullptr);
  ~CLoopbackClient();
  CLoopbackClient(const CLoopbackClient&) = delete;
  CLoopbackClient& operator=(const CLoopbackClient&) = delete;

  bool Connected() const { return fd_ >= 0; }
  bool Send(std::string_view bytes);
  // Everything until the server ends the stream (or resets it, or the safety limit passes).
  std::string ReadToEnd();
  // Up to `count` bytes, fewer only when the stream ends first.
  std::string ReadExactly(std::size_t count);
  // True when the server has ended the stream (end of file or reset) within the safety limit.
  bool SeesEnd();

 private:
  int fd_ = -1;
};

// The whole reply of the server on `port` to `request`, from `source` when given.
std::string Exchange(std::uint16_t port, std::string_view request, const char* source = nullptr);

}  // namespace korvan::test
