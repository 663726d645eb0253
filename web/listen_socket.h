#pragma once
// A listening TCP socket with its accept thread. Each accepted connection becomes a worker
// socket served by the listener's pool; Stop ends the accept thread and every connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "web/http_owned_fd.h"
#include "web/http_server_options.h"
#include "web/worker_socket.h"
#include "web/worker_socket_pool.h"

namespace korvan {

// Why a listener is not listening.
enum ListenError : int {
  kListenErrorNone = 0,
  kListenErrorSocket = 1,  // no socket could be made
  kListenErrorBind = 2,    // the address or port cannot be bound
  kListenErrorListen = 3,
  // Any other value: the errno with which accepting failed for good.
};

// Shows a message that closes by itself after `seconds`.
using TimedMessageSink =
    std::function<void(const std::string& text, const std::string& caption, int seconds)>;

class CListenSocket {
 public:
  explicit CListenSocket(ListenOptions options);
  // Derived classes call Stop in their own destructor: OnAccept must not run half-destroyed.
  virtual ~CListenSocket();
  CListenSocket(const CListenSocket&) = delete;
  CListenSocket& operator=(const CListenSocket&) = delete;

  // Binds, listens and starts accepting (after stopping what ran before). On failure shows
  // "Unable to open port %d, other application may use it." for 10 seconds and returns false.
  bool Start();
  // Ends the accept thread, closes the listening socket and ends every connection; returns
  // when no thread of the listener runs any more. It waits for the connection threads, so a
  // request handler must never call it on its own thread: it posts the stop to its owner.
  void Stop();

  bool IsListening() const { return listening_.load(); }
  int ErrorCode() const { return errorCode_.load(); }
  // The port listened on (the one chosen by the system when the options asked for 0).
  std::uint16_t BoundPort() const { return boundPort_.load(); }
  // Connections being served.
  int ActiveConnections() const { return pool_.Active(); }
  // Threads serving connections or idle, waiting for the next one.
  int WorkerThreads() const { return pool_.Threads(); }
  // Where the port message goes; by default to the message presenter.
  void SetMessageSink(TimedMessageSink sink) { messageSink_ = std::move(sink); }

 protected:
  // Makes the connection for an accepted socket; nullptr closes it.
  virtual std::unique_ptr<CWorkerSocket> OnAccept(COwnedFd socket, const PeerAddress& peer) = 0;
  const ListenOptions& Options() const { return options_; }

 private:
  int OpenListeningSocket();
  void ReportPortError() const;
  void AcceptLoop();
  void TakeConnection(COwnedFd socket, const PeerAddress& peer);
  // Waits up to `ms` for Stop; true when it came.
  bool WaitForWake(int ms) const;

  ListenOptions options_;
  COwnedFd socket_;
  COwnedFd wake_;
  std::shared_ptr<CStopSignal> stopAll_;
  CWorkerSocketPool pool_;
  std::thread acceptThread_;
  std::atomic<bool> listening_{false};
  std::atomic<int> errorCode_{kListenErrorNone};
  std::atomic<std::uint16_t> boundPort_{0};
  TimedMessageSink messageSink_;
};

}  // namespace korvan
