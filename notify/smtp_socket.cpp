/*
 * Implements CSmtpSocket: Connect resolves the host and opens a non-blocking TCP socket, StartTls
 * can then wrap it in TLS through a BIO of its own, and SendAll and ReadReply carry the
 * conversation. Every wait goes through WaitOn, which polls the socket and the stop descriptor
 * together and ends at the sooner of the call's time-out and the deadline set by SetDeadline. Each
 * failure leaves its reason in failure_ through Fail, and a stop leaves "stopped". Received pieces
 * are fed to reader_ until it holds a whole reply. Close undoes all of this, so the same object
 * can Connect again.
 */
#include "notify/smtp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

namespace korvan {
namespace {

using Clock = std::chrono::steady_clock;

// TLS records go through send() with MSG_NOSIGNAL: a server that closes mid-write must give an
// error, never a SIGPIPE that ends the process.
int SocketOf(BIO* bio) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))); }

// Returning -1 with the retry flag set on EAGAIN or EINTR makes SSL_get_error report WANT_WRITE,
// so the callers wait in poll and retry; any other error returns -1 without the flag and becomes
// an SSL error.
int BioWrite(BIO* bio, const char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t sent = send(SocketOf(bio), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (sent < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_write(bio);
    return -1;
  }
  return static_cast<int>(sent);
}

// Same contract as BioWrite; a 0 from recv, the server having closed, is handed to OpenSSL
// unchanged as the end of the stream.
int BioRead(BIO* bio, char* data, int size) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = recv(SocketOf(bio), data, static_cast<std::size_t>(size), 0);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) BIO_set_retry_read(bio);
    return -1;
  }
  return static_cast<int>(got);
}

// send() keeps no buffer of this BIO's own, so a flush has nothing to do and reports success;
// every other control command answers 0.
long BioControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

// Marks the BIO ready for reads and writes; the descriptor is attached later by BIO_set_data in
// StartTls.
int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// The method table is built once (static local initialisation), shared by every connection and
// never freed; BIO_get_new_index gives it a type number of its own.
const BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "korvan mail socket");
    BIO_meth_set_write(m, &BioWrite);
    BIO_meth_set_read(m, &BioRead);
    BIO_meth_set_ctrl(m, &BioControl);
    BIO_meth_set_create(m, &BioCreate);
    return m;
  }();
  return method;
}

// in6_addr is large enough for either family; a bracket-free IPv4 or IPv6 text is a literal, so
// StartTls checks the certificate for an IP and sends no server name.
bool IsAddressLiteral(const std::string& host) {
  in6_addr address{};
  return inet_pton(AF_INET, host.c_str(), &address) == 1 || inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// A name lookup on a thread of its own: the resolver cannot be interrupted, so a stop leaves it
// behind to finish alone instead of waiting for a silent name server.
struct NameLookup {
  // Shared through a shared_ptr by Connect and the lookup thread, so whichever finishes last frees
  // the result and closes the eventfd; error starts as a failure until the lookup writes it.
  int readyFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> done{false};
  int error = EAI_SYSTEM;
  addrinfo* result = nullptr;
  ~NameLookup() {
    if (result != nullptr) freeaddrinfo(result);
    if (readyFd >= 0) close(readyFd);
  }
};

// Takes the oldest queued OpenSSL error and drops the rest; no queued error after a failed call
// means the peer simply closed.
std::string TlsErrorText() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "connection closed";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace

CSmtpSocket::CSmtpSocket(int stopFd) : stopFd_(stopFd) {}

CSmtpSocket::~CSmtpSocket() { Close(); }

CSmtpSocket::Status CSmtpSocket::Fail(std::string reason) {
  failure_ = std::move(reason);
  return Status::kFailed;
}

CSmtpSocket::Status CSmtpSocket::Wait(short events, int timeoutMs) { return WaitOn(fd_, events, timeoutMs, false); }

CSmtpSocket::Status CSmtpSocket::WaitReadable(int fd, int timeoutMs) { return WaitOn(fd, POLLIN, timeoutMs, false); }

CSmtpSocket::Status CSmtpSocket::Pause(int ms) { return WaitOn(-1, 0, ms, true); }

// Example: a 20000 ms idle wait with the deadline 5 s away uses the deadline as its limit, and
// reaching it fails with deadlineReason_ even in Pause; had the 20000 ms ended first, Pause would
// return kOk and other waits would fail with "time-out".
CSmtpSocket::Status CSmtpSocket::WaitOn(int fd, short events, int timeoutMs, bool timeOutIsOk) {
  Clock::time_point limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const bool deadlineFirst = deadline_ && *deadline_ <= limit;
  if (deadlineFirst) limit = *deadline_;
  for (;;) {
    // Rounded up: a wait that ends early by a fraction of a millisecond would let the deadline
    // look unreached to the caller, which would then begin the next server.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - Clock::now()).count();
    if (left <= 0) {
      if (deadlineFirst) return Fail(deadlineReason_);
      return timeOutIsOk ? Status::kOk : Fail("time-out");
    }
    // poll ignores an entry with a negative descriptor.
    pollfd fds[2] = {{fd, events, 0}, {stopFd_, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Fail(std::string("poll: ") + std::strerror(errno));
    }
    // The stop is checked before readiness so it wins when both are ready; this code never reads
    // the eventfd, so it stays readable and every later wait ends at once too.
    if (stopFd_ >= 0 && (fds[1].revents & POLLIN) != 0) {
      failure_ = "stopped";
      return Status::kStopped;
    }
    // An error or hang-up is found out by the operation that follows.
    if (fds[0].revents != 0) return Status::kOk;
  }
}

// A literal address is parsed at once with AI_NUMERICHOST; only EAI_NONAME, meaning it is a name,
// starts the threaded lookup.
CSmtpSocket::Status CSmtpSocket::Connect(const std::string& host, std::uint16_t port, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  const std::string service = std::to_string(port);
  auto lookup = std::make_shared<NameLookup>();
  hints.ai_flags = AI_NUMERICHOST;
  lookup->error = getaddrinfo(host.c_str(), service.c_str(), &hints, &lookup->result);
  if (lookup->error == EAI_NONAME) {
    if (lookup->readyFd < 0) return Fail(std::string("eventfd: ") + std::strerror(errno));
    hints.ai_flags = 0;
    // The thread holds its own copies of host, service and the shared lookup, so Connect may
    // return on a stop or deadline while the lookup is still running.
    std::thread([lookup, host, service, hints] {
      lookup->error = getaddrinfo(host.c_str(), service.c_str(), &hints, &lookup->result);
      lookup->done.store(true, std::memory_order_release);
      const std::uint64_t one = 1;
      (void)!write(lookup->readyFd, &one, sizeof one);
    }).detach();
    // A name server that does not answer holds the mail no longer than its deadline.
    for (;;) {
      // The maximum time-out leaves only the deadline or a stop to end this wait; the done flag,
      // stored before the eventfd write, is what makes error and result visible here.
      const Status status = WaitReadable(lookup->readyFd, std::numeric_limits<int>::max());
      if (status != Status::kOk) return status;
      if (lookup->done.load(std::memory_order_acquire)) break;
    }
  }
  if (lookup->error != 0) return Fail("cannot resolve " + host + ": " + gai_strerror(lookup->error));
  // Starts as a failure so an empty address list is reported; each address that fails overwrites
  // it, so the last address's reason is the one kept.
  Status status = Fail("no address for " + host);
  addrinfo* const found = lookup->result;
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    fd_ = socket(entry->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      status = Fail(std::string("socket: ") + std::strerror(errno));
      continue;
    }
    if (connect(fd_, entry->ai_addr, entry->ai_addrlen) == 0) {
      status = Status::kOk;
      break;
    }
    if (errno == EINPROGRESS) {
      status = Wait(POLLOUT, timeoutMs);
      if (status == Status::kOk) {
        int error = 0;
        socklen_t size = sizeof error;
        // Once a non-blocking connect turns writable, SO_ERROR holds its outcome; zero means
        // connected.
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == 0) break;
        status = Fail("connect to " + host + ": " + std::strerror(error));
      }
    } else {
      status = Fail("connect to " + host + ": " + std::strerror(errno));
    }
    close(fd_);
    fd_ = -1;
    // A stop ends the address loop; a passed deadline does not, but the next address's wait then
    // fails at once.
    if (status == Status::kStopped) break;
  }
  return status;
}

CSmtpSocket::Status CSmtpSocket::StartTls(const std::string& host, const std::string& caFile, int timeoutMs) {
  // Anything the server sent before the handshake was not protected; a reply must not be
  // smuggled into the encrypted session that way.
  if (reader_.Buffered()) return Fail("data before the TLS handshake");
  context_ = SSL_CTX_new(TLS_client_method());
  if (context_ == nullptr) return Fail(TlsErrorText());
  // At least TLS 1.2, and with SSL_VERIFY_PEER and no callback a chain that does not verify aborts
  // the handshake.
  SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
  SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_default_verify_paths(context_);
  // The CA file adds to the system's authorities instead of replacing them.
  if (!caFile.empty() && SSL_CTX_load_verify_locations(context_, caFile.c_str(), nullptr) != 1) {
    ERR_clear_error();
    return Fail("cannot read the CA file " + caFile);
  }
  ssl_ = SSL_new(context_);
  // SSL_set_bio below hands the BIO to ssl_, which frees it in SSL_free; an ssl_ made before a
  // failed BIO_new is freed by Close.
  BIO* bio = ssl_ != nullptr ? BIO_new(SocketBioMethod()) : nullptr;
  if (bio == nullptr) return Fail(TlsErrorText());
  // The descriptor travels as an integer in the BIO's data pointer and is read back by SocketOf.
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd_)));
  SSL_set_bio(ssl_, bio, bio);
  if (IsAddressLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
  } else {
    // The server name indication (what SSL_set_tlsext_host_name expands to).
    SSL_ctrl(ssl_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(host.c_str()));
    SSL_set1_host(ssl_, host.c_str());
  }
  // Each WANT_READ or WANT_WRITE step may wait up to timeoutMs, so that limit is per step, bounded
  // overall only by the deadline.
  for (;;) {
    ERR_clear_error();
    const int result = SSL_connect(ssl_);
    if (result == 1) return Status::kOk;
    const int error = SSL_get_error(ssl_, result);
    Status status;
    if (error == SSL_ERROR_WANT_READ) {
      status = Wait(POLLIN, timeoutMs);
    } else if (error == SSL_ERROR_WANT_WRITE) {
      status = Wait(POLLOUT, timeoutMs);
    } else {
      // The certificate result is checked first, so a rejected certificate reports why instead of
      // a generic handshake error.
      const long verify = SSL_get_verify_result(ssl_);
      if (verify != X509_V_OK) return Fail(std::string("certificate: ") + X509_verify_cert_error_string(verify));
      return Fail("TLS handshake: " + TlsErrorText());
    }
    if (status != Status::kOk) return status;
  }
}

// Data goes in pieces of at most 16 KiB (40 KiB goes as 16, 16 and 8); after WANT_WRITE the same
// pointer and length are offered again, and idleMs is waited only when a try moved no byte.
CSmtpSocket::Status CSmtpSocket::SendAll(std::string_view data, int idleMs) {
  constexpr std::size_t kPiece = 16 * 1024;
  while (!data.empty()) {
    const std::size_t size = std::min(kPiece, data.size());
    short waitFor = POLLOUT;
    ssize_t sent;
    if (ssl_ != nullptr) {
      ERR_clear_error();
      const int result = SSL_write(ssl_, data.data(), static_cast<int>(size));
      sent = result;
      if (result <= 0) {
        const int error = SSL_get_error(ssl_, result);
        // TLS may need to read before it can write, so the wait turns to readability.
        if (error == SSL_ERROR_WANT_READ) {
          waitFor = POLLIN;
        } else if (error != SSL_ERROR_WANT_WRITE) {
          return Fail("send: " + TlsErrorText());
        }
      }
    } else {
      sent = send(fd_, data.data(), size, MSG_NOSIGNAL);
      if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Fail(std::string("send: ") + std::strerror(errno));
      }
    }
    if (sent > 0) {
      data.remove_prefix(static_cast<std::size_t>(sent));
      continue;
    }
    if (const Status status = Wait(waitFor, idleMs); status != Status::kOk) return status;
  }
  return Status::kOk;
}

// Replaces `buffer` with at most 4096 bytes rather than appending; the caller feeds each piece to
// the reader.
CSmtpSocket::Status CSmtpSocket::ReceiveSome(std::string& buffer, int idleMs) {
  char piece[4096];
  for (;;) {
    short waitFor = POLLIN;
    if (ssl_ != nullptr) {
      ERR_clear_error();
      const int result = SSL_read(ssl_, piece, sizeof piece);
      if (result > 0) {
        buffer.assign(piece, static_cast<std::size_t>(result));
        return Status::kOk;
      }
      // A TLS close or any other error besides WANT_READ or WANT_WRITE fails; TlsErrorText reports
      // an error-free close as "connection closed".
      const int error = SSL_get_error(ssl_, result);
      if (error == SSL_ERROR_WANT_WRITE) {
        waitFor = POLLOUT;
      } else if (error != SSL_ERROR_WANT_READ) {
        return Fail("receive: " + TlsErrorText());
      }
    } else {
      const ssize_t got = recv(fd_, piece, sizeof piece, 0);
      if (got > 0) {
        buffer.assign(piece, static_cast<std::size_t>(got));
        return Status::kOk;
      }
      if (got == 0) return Fail("connection closed by the server");
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return Fail(std::string("receive: ") + std::strerror(errno));
      }
    }
    if (const Status status = Wait(waitFor, idleMs); status != Status::kOk) return status;
  }
}

// Feeding nothing first lets the reader answer from bytes it already holds, so a reply that
// arrived with the previous one needs no further receive.
CSmtpSocket::Status CSmtpSocket::ReadReply(SmtpReply& reply, int idleMs) {
  CSmtpReplyReader::State state = reader_.Feed({});
  std::string piece;
  while (state == CSmtpReplyReader::State::kIncomplete) {
    if (const Status status = ReceiveSome(piece, idleMs); status != Status::kOk) return status;
    state = reader_.Feed(piece);
  }
  if (state == CSmtpReplyReader::State::kMalformed) return Fail("malformed reply");
  reply = reader_.Take();
  return Status::kOk;
}

std::string CSmtpSocket::LocalAddressLiteral() const {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  char text[INET6_ADDRSTRLEN] = "127.0.0.1";
  if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    if (address.ss_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
      return std::string("[IPv6:") + text + "]";
    }
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  }
  return std::string("[") + text + "]";
}

// TLS is shut down before the descriptor closes because the close-notify goes out through it; each
// part is released once and nulled, so Close may be called again.
void CSmtpSocket::Close() {
  if (ssl_ != nullptr) {
    SSL_shutdown(ssl_);  // one close-notify, no waiting for the server's
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (context_ != nullptr) {
    SSL_CTX_free(context_);
    context_ = nullptr;
  }
  if (fd_ >= 0) {
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    fd_ = -1;
  }
  // A fresh reader keeps bytes left over from this connection out of the next one's replies.
  reader_ = CSmtpReplyReader();
}

}  // namespace korvan
