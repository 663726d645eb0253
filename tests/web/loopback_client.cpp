/*
 * CLoopbackClient is a blocking TCP client for tests that connects to a port on 127.0.0.1. On any
 * failure during setup the constructor leaves fd_ at -1, which callers test through Connected.
 * Send, ReadExactly, ReadToEnd and SeesEnd loop over partial transfers and EINTR, and a 20-second
 * timeout on both directions makes a stalled server end a call instead of hanging the test.
 * Exchange wraps one connect, send and read-to-end in a single call.
 */
#include "web/loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvan::test {
namespace {

constexpr int kSafetySeconds = 20;

}  // namespace

CLoopbackClient::CLoopbackClient(std::uint16_t port, int receiveBuffer, const char* source) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // With these timeouts a recv or send that waits longer than kSafetySeconds returns an error, and
  // the loops below treat that error as the end.
  timeval limit{kSafetySeconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // A value of zero or less keeps the system's default receive buffer.
  if (receiveBuffer > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  // Binding to the given local address, with port 0, makes the server see the connection come from
  // that address; a bad address or a failed bind closes the socket.
  if (source != nullptr) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    if (::inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

CLoopbackClient::~CLoopbackClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool CLoopbackClient::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A zero return or an error, including a timeout, stops the loop, so a partial send still
    // returns false.
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// With npos as the count, reading stops only at end of stream, an error, or a timeout.
std::string CLoopbackClient::ReadToEnd() { return ReadExactly(std::string::npos); }

std::string CLoopbackClient::ReadExactly(std::size_t count) {
  std::string text;
  char buffer[65536];
  while (text.size() < count) {
    const std::size_t wanted = std::min(sizeof buffer, count - text.size());
    const ssize_t got = ::recv(fd_, buffer, wanted, 0);
    if (got < 0 && errno == EINTR) continue;
    // End of stream or an error returns what has been read so far, which may be shorter than
    // count.
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

// Incoming data is read and thrown away until the stream ends; a connection reset also counts as
// the end, while a timeout returns false.
bool CLoopbackClient::SeesEnd() {
  char buffer[65536];
  while (true) {
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) return true;
    if (got < 0) return errno == ECONNRESET;
  }
}

std::string Exchange(std::uint16_t port, std::string_view request, const char* source) {
  CLoopbackClient client(port, 0, source);
  // The marker string stands in for a reply when the connection or the send fails.
  if (!client.Connected() || !client.Send(request)) return "<no connection>";
  return client.ReadToEnd();
}

}  // namespace korvan::test
