#pragma once
// One accepted connection served on a thread of the listener's pool. Every wait is a poll()
// that also watches the listener's stop signal, so stopping the server ends every connection
// at once, and every wait is bounded, so a silent client or one that stops reading is dropped.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "web/http_owned_fd.h"
#include "web/http_request.h"

namespace korvan {

// Raised once by the listener's Stop; read by all its connections.
class CStopSignal {
 public:
  CStopSignal();
  void Raise();
  bool IsRaised() const { return raised_.load(); }
  // Readable once raised; -1 when no descriptor could be made (waits then check in slices).
  int Fd() const { return fd_.Get(); }

 private:
  std::atomic<bool> raised_{false};
  COwnedFd fd_;
};

class CWorkerSocket {
 public:
  // `socket` is connected and non-blocking.
  CWorkerSocket(COwnedFd socket, const PeerAddress& peer, int sendTimeoutMs);
  virtual ~CWorkerSocket() = default;
  CWorkerSocket(const CWorkerSocket&) = delete;
  CWorkerSocket& operator=(const CWorkerSocket&) = delete;

  // The listener's stop signal; set before Run.
  void Attach(std::shared_ptr<const CStopSignal> stop) { stop_ = std::move(stop); }
  // Serves the connection to its end, then closes it: our side first, then, for a short
  // while, reading what the client still sends so that it receives the whole reply.
  void Run();
  // Ends a connection that will not be served: the client sees the end of the stream.
  void CloseAtOnce();

  const PeerAddress& Peer() const { return peer_; }
  // Called once, on the connection's thread: when the client's request has arrived, or when the
  // connection ends without one.
  void SetRequestNotice(std::function<void()> notice) { requestNotice_ = std::move(notice); }
  // The address and port the client connected to; zeros when the system cannot tell.
  PeerAddress LocalAddress() const;

 protected:
  enum class IoStatus { kDone, kPeerClosed, kTimedOut, kStopped, kFailed };

  // The conversation with the client; the socket is closed when it returns.
  virtual void Serve() = 0;
  // Tells the request notice (once) that the client's request has arrived.
  void RequestArrived();

  // Waits until `deadlineMs` (monotonic) for bytes and reads what has arrived into `into`.
  IoStatus ReceiveSome(std::span<char> into, std::size_t& got, std::int64_t deadlineMs);
  // Sends all of `data`; gives up when the client takes nothing for the send time-out.
  IoStatus SendAll(std::string_view data);
  // Waits until `deadlineMs` for bytes (or the end) from the client or for `otherFd` to become
  // readable; kDone for either, with `otherReady` telling which.
  IoStatus WaitReadableOr(int otherFd, std::int64_t deadlineMs, bool& otherReady);

 private:
  IoStatus WaitFor(short events, std::int64_t deadlineMs, int otherFd = -1,
                   bool* otherReady = nullptr);
  void DrainBeforeClose();

  COwnedFd socket_;
  PeerAddress peer_;
  int sendTimeoutMs_;
  std::shared_ptr<const CStopSignal> stop_;
  std::function<void()> requestNotice_;
};

}  // namespace korvan
