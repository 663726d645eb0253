#pragma once
// The threads that serve a listener's connections, one connection per thread at a time, at
// most a fixed number at once and at most a smaller number from any one client address, so
// that one address cannot take every place. Threads are made when needed, kept for later
// connections, and end after standing idle for a while.
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "web/http_owned_fd.h"
#include "web/worker_socket.h"

namespace korvan {

class CWorkerSocketPool {
 public:
  // `maxPerAddress` above `maxConnections` (or below 1) means the overall limit alone;
  // `maxWaitingPerAddress` bounds the connections of one address still waiting for their request
  // (none below 1: the address's own limit alone).
  CWorkerSocketPool(int maxConnections, int maxPerAddress, int maxWaitingPerAddress, int idleThreadMs);
  ~CWorkerSocketPool();
  CWorkerSocketPool(const CWorkerSocketPool&) = delete;
  CWorkerSocketPool& operator=(const CWorkerSocketPool&) = delete;

  // Takes `connection` and serves it on a thread of the pool; false, leaving it with the
  // caller, when the limit of connections or that of its address is reached, no thread can be
  // made or the pool is stopping.
  bool TryServe(std::unique_ptr<CWorkerSocket>& connection);
  // Connections taken and not yet finished.
  int Active() const;
  // Threads of the pool, serving or idle.
  int Threads() const;
  // True while another connection would be taken. When false, RoomFd becomes readable once a
  // connection finishes; ClearRoomSignal empties it before the caller looks again.
  bool HasRoom() const;
  int RoomFd() const { return room_.Get(); }
  void ClearRoomSignal();
  // Lets every thread finish its connection (the caller has told them to stop), then ends and
  // joins the threads. The pool can serve again afterwards.
  void StopAndJoin();

 private:
  using AddressKey = std::array<std::uint8_t, 4>;

  void ThreadLoop();
  // Joins the threads that ended for want of work.
  void JoinEnded();
  // Counts one connection of `address` less in `counts`; under the lock.
  static void Release(std::map<AddressKey, int>& counts, const AddressKey& address);

  const int maxConnections_;
  const int maxPerAddress_;
  const int maxWaitingPerAddress_;
  const int idleThreadMs_;
  // Signalled when a connection of a full pool finishes.
  COwnedFd room_;
  mutable std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::unique_ptr<CWorkerSocket>> waiting_;
  std::map<std::thread::id, std::thread> threads_;
  // Threads that have left their loop and wait to be joined.
  std::vector<std::thread> ended_;
  // Connections taken from each address (waiting or running); addresses without any are absent.
  std::map<AddressKey, int> perAddress_;
  // Those of them whose request has not arrived yet.
  std::map<AddressKey, int> waitingPerAddress_;
  int idleThreads_ = 0;
  int running_ = 0;
  bool stopping_ = false;
};

}  // namespace korvan
