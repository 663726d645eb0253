#pragma once
// The threads that serve a listener's connections, one connection per thread at a time, at
// most a fixed number at once. Threads are made when needed and kept for later connections.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "web/http_owned_fd.h"
#include "web/worker_socket.h"

namespace korvan {

class CWorkerSocketPool {
 public:
  explicit CWorkerSocketPool(int maxConnections);
  ~CWorkerSocketPool();
  CWorkerSocketPool(const CWorkerSocketPool&) = delete;
  CWorkerSocketPool& operator=(const CWorkerSocketPool&) = delete;

  // Takes `connection` and serves it on a thread of the pool; false, leaving it with the
  // caller, when the limit of connections is reached, no thread can be made or the pool is
  // stopping.
  bool TryServe(std::unique_ptr<CWorkerSocket>& connection);
  // Connections taken and not yet finished.
  int Active() const;
  // True while another connection would be taken. When false, RoomFd becomes readable once a
  // connection finishes; ClearRoomSignal empties it before the caller looks again.
  bool HasRoom() const;
  int RoomFd() const { return room_.Get(); }
  void ClearRoomSignal();
  // Lets every thread finish its connection (the caller has told them to stop), then ends and
  // joins the threads. The pool can serve again afterwards.
  void StopAndJoin();

 private:
  void ThreadLoop();

  const int maxConnections_;
  // Signalled when a connection of a full pool finishes.
  COwnedFd room_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::unique_ptr<CWorkerSocket>> waiting_;
  std::vector<std::thread> threads_;
  int idleThreads_ = 0;
  int running_ = 0;
  bool stopping_ = false;
};

}  // namespace korvan
