#include "web/listen_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "support/messages.h"

namespace korvan {
namespace {

// Room for a burst of browsers opening several connections each.
constexpr int kBacklog = 64;
// After running out of descriptors or memory, accepting pauses this long before trying again.
constexpr int kResourcePauseMs = 100;
constexpr int kPortMessageSeconds = 10;

PeerAddress PeerOf(const sockaddr_in& address) {
  PeerAddress peer;
  const std::uint32_t host = ntohl(address.sin_addr.s_addr);
  peer.ipv4 = {static_cast<std::uint8_t>(host >> 24), static_cast<std::uint8_t>(host >> 16),
               static_cast<std::uint8_t>(host >> 8), static_cast<std::uint8_t>(host)};
  peer.port = ntohs(address.sin_port);
  return peer;
}

}  // namespace

CListenSocket::CListenSocket(ListenOptions options)
    : options_(std::move(options)), pool_(options_.maxConnections, options_.maxPerAddress, options_.maxWaitingPerAddress,
            options_.idleThreadMs) {}

CListenSocket::~CListenSocket() { Stop(); }

bool CListenSocket::Start() {
  // A listener that failed or still runs starts afresh.
  Stop();
  errorCode_ = OpenListeningSocket();
  if (errorCode_ != kListenErrorNone) {
    socket_.Reset();
    ReportPortError();
    return false;
  }
  wake_ = COwnedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  stopAll_ = std::make_shared<CStopSignal>();
  try {
    acceptThread_ = std::thread(&CListenSocket::AcceptLoop, this);
  } catch (const std::system_error&) {
    socket_.Reset();
    errorCode_ = kListenErrorListen;
    ReportPortError();
    return false;
  }
  listening_ = true;
  return true;
}

int CListenSocket::OpenListeningSocket() {
  socket_ = COwnedFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket_.IsOpen()) return kListenErrorSocket;
  const int on = 1;
  ::setsockopt(socket_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!options_.bindAddress.empty() &&
      ::inet_pton(AF_INET, options_.bindAddress.c_str(), &address.sin_addr) != 1) {
    return kListenErrorBind;
  }
  if (::bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return kListenErrorBind;
  }
  if (::listen(socket_.Get(), kBacklog) != 0) return kListenErrorListen;

  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (::getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    boundPort_ = ntohs(bound.sin_port);
  }
  return kListenErrorNone;
}

void CListenSocket::ReportPortError() const {
  const std::string format =
      TranslateFormat("Unable to open port %d, other application may use it.", "Global");
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(options_.port));
  const std::string caption = Translate("Network Error", "Global");
  if (messageSink_) {
    messageSink_(text, caption, kPortMessageSeconds);
  } else {
    ShowMessage(caption + ": " + text, kMbOk | kMbIconWarning, false);
  }
}

void CListenSocket::Stop() {
  if (acceptThread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_.Get(), &one, sizeof one);
    acceptThread_.join();
  }
  socket_.Reset();
  wake_.Reset();
  if (stopAll_) stopAll_->Raise();
  pool_.StopAndJoin();
  stopAll_.reset();
  listening_ = false;
}

bool CListenSocket::WaitForWake(int ms) const {
  pollfd wake{wake_.Get(), POLLIN, 0};
  return ::poll(&wake, 1, ms) > 0;
}

void CListenSocket::AcceptLoop() {
  while (true) {
    // While every place is taken, new clients wait in the system's queue of the listening
    // socket instead of being accepted and dropped: a burst is served once places free.
    const bool full = !pool_.HasRoom();
    pollfd fds[2] = {{full ? pool_.RoomFd() : socket_.Get(), POLLIN, 0}, {wake_.Get(), POLLIN, 0}};
    // Without its descriptor (none could be made) the pool is looked at again now and then.
    const int timeout = full && pool_.RoomFd() < 0 ? kResourcePauseMs : -1;
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return;
    if (full) {
      pool_.ClearRoomSignal();
      continue;
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    COwnedFd accepted(::accept4(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length,
                                SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (accepted.IsOpen()) {
      TakeConnection(std::move(accepted), PeerOf(address));
      continue;
    }
    const int error = errno;
    if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
      if (WaitForWake(kResourcePauseMs)) return;
      continue;
    }
    // A connection that went away before it was taken, or a signal: keep accepting.
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED ||
        error == EPROTO || error == EPERM) {
      continue;
    }
    errorCode_ = error;
    break;
  }
  // Accepting failed for good: the listener stays failed until it is stopped and started again.
  socket_.Reset();
  listening_ = false;
}

void CListenSocket::TakeConnection(COwnedFd socket, const PeerAddress& peer) {
  std::unique_ptr<CWorkerSocket> connection = OnAccept(std::move(socket), peer);
  if (!connection) return;
  connection->Attach(stopAll_);
  if (!pool_.TryServe(connection)) connection->CloseAtOnce();
}

}  // namespace korvan
