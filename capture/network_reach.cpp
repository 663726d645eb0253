/*
 * Turns a host and port into a reason a user can act on when no TCP connection can be made, or an
 * empty string when one can. TcpReachProblem resolves the name with getaddrinfo, then hands each
 * address in turn to TryConnect under one shared deadline and stops at the first success.
 * ConnectCause turns the error of the first address that failed into words.
 */
#include "capture/network_reach.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace korvan {
namespace {

// Empty for 0, which the caller reads as reachable; an error without its own phrase falls back to
// the system's message.
std::string ConnectCause(int error) {
  switch (error) {
    case 0:
      return {};
    case ECONNREFUSED:
      return "connection refused";
    case ETIMEDOUT:
      return "no answer";
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
      return "host unreachable";
    default:
      return std::strerror(error);
  }
}

// One non-blocking connection attempt to `address`, bounded by `deadline`: 0 or the error number.
int TryConnect(const addrinfo& address, std::chrono::steady_clock::time_point deadline) {
  const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return errno;
  int error = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd wait{fd, POLLOUT, 0};
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is worked out again on each pass and clamped at 0, because poll waits
        // without end on a negative timeout. Milliseconds truncate, so 0.9 ms left gives a poll
        // that does not wait.
        const int ready = ::poll(&wait, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        // An interrupted poll is retried with the time still left, rather than counted as no
        // answer.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
          error = ETIMEDOUT;
        } else {
          socklen_t length = sizeof error;
          // Writable means the connect has finished; SO_ERROR holds its outcome, which is 0 when
          // it connected.
          if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
        break;
      }
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

std::string TcpReachProblem(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is passed as a decimal string, so no service-name lookup is done.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    // A name that does not resolve gets one fixed phrase; any other lookup failure keeps the
    // resolver's own text.
    return lookup == EAI_NONAME || lookup == EAI_NODATA ? "unknown host" : std::string(gai_strerror(lookup));
  }
  // Frees the address list on every return, including the early return on success inside the loop.
  const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  // One deadline covers all addresses: with timeoutMs 2000 and a first address refused after 1500
  // ms, the second has about 500 ms left, and any address tried after the deadline gets a poll
  // that does not wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Every address of the host is tried; the first one's error is the one told.
  int firstError = 0;
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    const int error = TryConnect(*address, deadline);
    if (error == 0) return {};
    if (firstError == 0) firstError = error;
  }
  return ConnectCause(firstError);
}

}  // namespace korvan
