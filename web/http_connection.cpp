#include "web/http_connection.h"

#include <unistd.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/monotonic_clock.h"

namespace korvan {
namespace {

// A stream waiting for its next part looks at its client and the stop signal at least this often.
constexpr std::int64_t kStreamWaitMs = 1000;

}  // namespace

CHttpConnection::CHttpConnection(COwnedFd socket, const PeerAddress& peer,
                                 const HttpServerOptions& options, IHttpRequestHandler& handler)
    : CWorkerSocket(std::move(socket), peer, options.listen.sendTimeoutMs),
      chunkSize_(std::clamp(options.chunkSize, HttpServerOptions::kMinChunkSize,
                            HttpServerOptions::kMaxChunkSize)),
      requestLimits_{options.requestTimeoutMs, options.requestGraceMs, options.minRequestBytesPerSecond},
      defaultDocument_(options.defaultDocument),
      handler_(handler) {}

bool CHttpConnection::ReadRequestLine(std::string& buffer) {
  // The waits below count in the system's monotonic time, the clock the pace is kept with.
  CRequestLinePace pace(SystemClock(), requestLimits_);
  std::size_t received = 0;
  buffer.resize(chunkSize_);
  while (received < chunkSize_) {
    std::size_t got = 0;
    const IoStatus status = ReceiveSome(std::span<char>(buffer).subspan(received), got, pace.DeadlineMs());
    if (status == IoStatus::kPeerClosed) break;
    if (status != IoStatus::kDone) return false;
    const std::size_t searchFrom = received;
    received += got;
    pace.Received(got);
    if (FindRequestLineEnd(std::string_view(buffer.data() + searchFrom, got)) !=
        std::string_view::npos) {
      break;
    }
  }
  buffer.resize(received);
  // A client that closes after part of a line still gets its answer to that part.
  return received > 0;
}

ServerIdentity CHttpConnection::Identity() const {
  const PeerAddress local = LocalAddress();
  ServerIdentity self;
  self.port = local.port;
  self.hosts.push_back(local.AddressText());
  if (local.ipv4[0] == 127) self.hosts.emplace_back("localhost");
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') self.hosts.emplace_back(name);
  return self;
}

void CHttpConnection::Serve() {
  std::string received;
  if (!ReadRequestLine(received)) return;
  RequestArrived();

  const ParsedRequestLine line = ParseRequestLine(received, defaultDocument_, Identity());
  if (line.outcome != RequestLineOutcome::kParsed) {
    HttpRefusal refusal;
    refusal.target = line.target;
    refusal.query = line.query;
    refusal.peer = Peer();
    if (line.outcome == RequestLineOutcome::kBadRequest) {
      refusal.reason = HttpRefusalReason::kBadRequest;
      SendAll(kBadRequestReply);
    } else {
      refusal.reason = HttpRefusalReason::kForbiddenPath;
    }
    handler_.OnRefused(refusal);
    return;
  }

  HttpRequest request;
  request.method = line.method;
  request.target = line.target;
  request.path = line.path;
  request.query = line.query;
  request.peer = Peer();
  const std::optional<HttpReply> reply = handler_.HandleRequest(request);
  if (reply) SendReply(*reply, request.method);
}

void CHttpConnection::SendReply(const HttpReply& reply, HttpMethod method) {
  if (reply.status == HttpStatus::kBadRequest) {
    SendAll(kBadRequestReply);
    return;
  }
  if (reply.status == HttpStatus::kStream) {
    SendStream(reply, method);
    return;
  }
  const std::int64_t bodyLength = reply.body.Length();
  std::string piece = BuildOkHeader(reply.contentType, bodyLength);
  if (method == HttpMethod::kHead) {
    SendAll(piece);
    return;
  }
  // The first piece carries the header and as much of the body as fits beside it; the others
  // are chunk-size pieces of the body.
  std::int64_t sent = 0;
  while (true) {
    const std::size_t headerBytes = piece.size();
    const std::size_t room = chunkSize_ > headerBytes ? chunkSize_ - headerBytes : 0;
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(bodyLength - sent, static_cast<std::int64_t>(room)));
    piece.resize(headerBytes + wanted);
    const std::int64_t copied =
        reply.body.CopyAt(sent, std::span<char>(piece).subspan(headerBytes, wanted));
    // The length is announced already: a body that cannot be read ends the connection short.
    if (copied != static_cast<std::int64_t>(wanted)) return;
    sent += copied;
    if (SendAll(piece) != IoStatus::kDone) return;
    if (sent >= bodyLength) return;
    piece.clear();
  }
}

void CHttpConnection::SendStream(const HttpReply& reply, HttpMethod method) {
  if (SendAll(BuildStreamHeader(reply.contentType)) != IoStatus::kDone) return;
  if (method == HttpMethod::kHead || !reply.stream) return;
  IReplyStream& stream = *reply.stream;
  char scrap[1024];
  while (true) {
    std::shared_ptr<const std::string> part;
    const IReplyStream::Next next = stream.Take(part);
    if (next == IReplyStream::Next::kEnded) return;
    if (next == IReplyStream::Next::kPart) {
      // The send time-out drops a client that stops reading; the parts it misses meanwhile are
      // replaced by newer ones, never queued.
      if (SendAll(*part) != IoStatus::kDone) return;
      continue;
    }
    bool woken = false;
    IoStatus status = WaitReadableOr(stream.WakeFd(), MonotonicMs() + kStreamWaitMs, woken);
    if (status == IoStatus::kTimedOut || (status == IoStatus::kDone && woken)) continue;
    if (status != IoStatus::kDone) return;
    // The client sent more (the rest of its request headers) or left.
    std::size_t got = 0;
    status = ReceiveSome(scrap, got, MonotonicMs());
    if (status != IoStatus::kDone && status != IoStatus::kTimedOut) return;
  }
}

}  // namespace korvan
