#pragma once
// The TCP connection of one mail attempt: non-blocking, close-on-exec, never raising SIGPIPE,
// optionally wrapped in TLS (at once, or after STARTTLS). Every wait also watches the sender's
// stop descriptor, so a stop ends any wait on a silent server at once.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notify/smtp_reply.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace korvan {

class CSmtpSocket {
 public:
  enum class Status { kOk, kFailed, kStopped };
  using Clock = std::chrono::steady_clock;

  // `stopFd` becomes readable when the sender is asked to stop; -1 for none.
  explicit CSmtpSocket(int stopFd);
  ~CSmtpSocket();
  CSmtpSocket(const CSmtpSocket&) = delete;
  CSmtpSocket& operator=(const CSmtpSocket&) = delete;

  // No wait of this connection goes beyond `deadline`, however the server trickles its bytes;
  // a wait it cuts short fails with `reason`.
  void SetDeadline(Clock::time_point deadline, std::string reason) {
    deadline_ = deadline;
    deadlineReason_ = std::move(reason);
  }
  // Resolves `host` (a dotted address, an IPv6 literal or a name) and connects to its first
  // address that answers within `timeoutMs`.
  Status Connect(const std::string& host, std::uint16_t port, int timeoutMs);
  // TLS handshake on the open connection. The server's certificate must chain to the system's
  // authorities (or to those of `caFile` when given) and name `host`.
  Status StartTls(const std::string& host, const std::string& caFile, int timeoutMs);
  bool Secure() const { return ssl_ != nullptr; }
  // Lets `ms` pass: kOk, or kStopped on a stop, or kFailed when the deadline comes first.
  Status Pause(int ms);
  // Sends all of `data`; fails when `idleMs` pass without any byte accepted.
  Status SendAll(std::string_view data, int idleMs);
  // Reads one whole reply (all its lines); fails when `idleMs` pass without any byte arriving,
  // on a malformed reply or when the server closes.
  Status ReadReply(SmtpReply& reply, int idleMs);
  // The local address as an address literal for EHLO: "[127.0.0.1]" or "[IPv6:::1]".
  std::string LocalAddressLiteral() const;
  // What went wrong last, for diagnostics (never holds data that was sent).
  const std::string& Failure() const { return failure_; }
  void Close();

 private:
  // Waits until the socket is ready for `events`: kOk, kStopped, or kFailed on time-out.
  Status Wait(short events, int timeoutMs);
  // Waits until `fd` is readable (kOk) within `timeoutMs` and the deadline, watching the stop.
  Status WaitReadable(int fd, int timeoutMs);
  // Waits on `fd` (none: -1) for `events`; with `timeOutIsOk` the end of `timeoutMs` is kOk.
  Status WaitOn(int fd, short events, int timeoutMs, bool timeOutIsOk);
  Status Fail(std::string reason);
  // One receive (plain or TLS) into `buffer`; 0 bytes means the peer closed.
  Status ReceiveSome(std::string& buffer, int idleMs);

  int stopFd_;
  int fd_ = -1;
  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  CSmtpReplyReader reader_;
  std::string failure_;
  std::optional<Clock::time_point> deadline_;
  std::string deadlineReason_;
};

}  // namespace korvan
