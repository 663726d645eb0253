/*
 * Serves one accepted connection and closes it gently: Run calls Serve, fires the one-shot request
 * notice, shuts down the sending side, then reads and discards what the client still sends, for up
 * to one second or 64 KiB, before closing. Every wait goes through WaitFor, which polls the socket
 * together with the stop signal's eventfd and an optional other descriptor until a monotonic
 * deadline. CStopSignal pairs an atomic flag with that eventfd, so raising it wakes a waiting poll
 * at once; without the eventfd a wait rechecks the flag every 100 ms.
 */
#include "web/worker_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "platform/monotonic_clock.h"

namespace korvan {
namespace {

// How long a finished connection keeps reading what the client still sends before closing.
constexpr std::int64_t kLingerMs = 1000;
constexpr std::size_t kLingerBytes = 64 * 1024;
// Without a stop descriptor, waits look at the stop flag this often.
constexpr int kStopCheckSliceMs = 100;

}  // namespace

// If eventfd fails the descriptor stays closed, and waits fall back to checking the flag in
// slices.
CStopSignal::CStopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void CStopSignal::Raise() {
  // The flag is set before the eventfd is written, so a waiter woken by the write already sees it
  // raised.
  raised_.store(true);
  if (fd_.IsOpen()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd_.Get(), &one, sizeof one);
  }
}

CWorkerSocket::CWorkerSocket(COwnedFd socket, const PeerAddress& peer, int sendTimeoutMs)
    : socket_(std::move(socket)), peer_(peer), sendTimeoutMs_(std::max(sendTimeoutMs, 1)) {}

void CWorkerSocket::Run() {
  if (socket_.IsOpen()) Serve();
  // Called even when Serve never ran or returned early, so whoever waits on the notice is always
  // released.
  RequestArrived();  // the connection waits for nothing any more
  if (!socket_.IsOpen()) return;
  ::shutdown(socket_.Get(), SHUT_WR);
  DrainBeforeClose();
  socket_.Reset();
}

void CWorkerSocket::RequestArrived() {
  if (!requestNotice_) return;
  // The notice is moved out and cleared before it runs, so it fires at most once, even if it calls
  // back into RequestArrived.
  std::function<void()> notice = std::move(requestNotice_);
  requestNotice_ = nullptr;
  notice();
}

PeerAddress CWorkerSocket::LocalAddress() const {
  PeerAddress local;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // On failure or for a non-IPv4 socket the default PeerAddress is returned.
  if (::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      address.sin_family != AF_INET) {
    return local;
  }
  const std::uint32_t host = ntohl(address.sin_addr.s_addr);
  local.ipv4 = {static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
                static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
  local.port = ntohs(address.sin_port);
  return local;
}

void CWorkerSocket::CloseAtOnce() {
  if (!socket_.IsOpen()) return;
  ::shutdown(socket_.Get(), SHUT_WR);
  socket_.Reset();
}

// Closing with unread bytes from the client would reset the connection and could destroy the
// end of the reply before the client has read it.
void CWorkerSocket::DrainBeforeClose() {
  const std::int64_t deadline = MonotonicMs() + kLingerMs;
  std::size_t drained = 0;
  char scrap[4096];
  // Draining stops at 64 KiB, at the shared deadline, when the peer closes, or on any error.
  while (drained < kLingerBytes) {
    std::size_t got = 0;
    if (ReceiveSome(scrap, got, deadline) != IoStatus::kDone) return;
    drained += got;
  }
}

CWorkerSocket::IoStatus CWorkerSocket::WaitFor(short events, std::int64_t deadlineMs, int otherFd,
                                               bool* otherReady) {
  const int stopFd = stop_ ? stop_->Fd() : -1;
  while (true) {
    if (stop_ && stop_->IsRaised()) return IoStatus::kStopped;
    const std::int64_t left = deadlineMs - MonotonicMs();
    if (left <= 0) return IoStatus::kTimedOut;
    // A single poll waits at most an hour, which keeps the timeout within int.
    int timeout = static_cast<int>(std::min<std::int64_t>(left, 60 * 60 * 1000));
    if (stopFd < 0) timeout = std::min(timeout, kStopCheckSliceMs);
    // poll() skips a negative descriptor.
    pollfd fds[3] = {{socket_.Get(), events, 0}, {stopFd, POLLIN, 0}, {otherFd, POLLIN, 0}};
    const int ready = ::poll(fds, 3, timeout);
    // EINTR only repeats the loop, which rechecks the stop flag and the deadline.
    if (ready < 0 && errno != EINTR) return IoStatus::kFailed;
    if (stop_ && stop_->IsRaised()) return IoStatus::kStopped;
    // When both are ready, the other descriptor wins over the socket.
    if (ready > 0 && otherReady != nullptr && fds[2].revents != 0) {
      *otherReady = true;
      return IoStatus::kDone;
    }
    // Errors and hang-ups are reported by the recv or send that follows.
    if (ready > 0 && fds[0].revents != 0) return IoStatus::kDone;
  }
}

CWorkerSocket::IoStatus CWorkerSocket::WaitReadableOr(int otherFd, std::int64_t deadlineMs,
                                                      bool& otherReady) {
  otherReady = false;
  return WaitFor(POLLIN, deadlineMs, otherFd, &otherReady);
}

CWorkerSocket::IoStatus CWorkerSocket::ReceiveSome(std::span<char> into, std::size_t& got,
                                                   std::int64_t deadlineMs) {
  got = 0;
  while (true) {
    // recv is tried first and the wait happens only after EAGAIN, so data already buffered is read
    // without polling.
    const ssize_t count = ::recv(socket_.Get(), into.data(), into.size(), 0);
    if (count > 0) {
      got = static_cast<std::size_t>(count);
      return IoStatus::kDone;
    }
    // A zero return is the peer's orderly close.
    if (count == 0) return IoStatus::kPeerClosed;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return IoStatus::kFailed;
    const IoStatus waited = WaitFor(POLLIN, deadlineMs);
    if (waited != IoStatus::kDone) return waited;
  }
}

CWorkerSocket::IoStatus CWorkerSocket::SendAll(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE.
    const ssize_t count = ::send(socket_.Get(), data.data(), data.size(), MSG_NOSIGNAL);
    if (count > 0) {
      data.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return IoStatus::kFailed;
    // The deadline restarts at each wait, so sendTimeoutMs_ limits one stall, not the whole reply;
    // a send that returned 0 also waits here.
    const IoStatus waited = WaitFor(POLLOUT, MonotonicMs() + sendTimeoutMs_);
    if (waited != IoStatus::kDone) return waited;
  }
  return IoStatus::kDone;
}

}  // namespace korvan
