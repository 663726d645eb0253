/*
 * Admits connections into a bounded set of threads and serves each on one of them. TryServe checks
 * the overall, per-address and still-waiting-per-address limits under one mutex, queues the
 * connection and either wakes an idle thread or starts a new one. ThreadLoop takes queued
 * connections, runs each without the lock, then releases its counts and signals the room eventfd
 * when a full pool frees a place. A thread idle for idleThreadMs_ leaves, and the next thread to
 * leave or StopAndJoin joins it.
 */
#include "web/worker_socket_pool.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace korvan {

// Limits are clamped so the per-address ones never exceed the overall one, e.g. maxConnections 8,
// maxPerAddress 0 and maxWaitingPerAddress 0 give 8, 8, 8.
CWorkerSocketPool::CWorkerSocketPool(int maxConnections, int maxPerAddress, int maxWaitingPerAddress,
                                     int idleThreadMs)
    : maxConnections_(std::max(maxConnections, 1)),
      maxPerAddress_(maxPerAddress < 1 ? maxConnections_ : std::min(maxPerAddress, maxConnections_)),
      maxWaitingPerAddress_(maxWaitingPerAddress < 1 ? maxPerAddress_
                                                     : std::min(maxWaitingPerAddress, maxPerAddress_)),
      idleThreadMs_(std::max(idleThreadMs, 1)),
      room_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWorkerSocketPool::~CWorkerSocketPool() { StopAndJoin(); }

bool CWorkerSocketPool::TryServe(std::unique_ptr<CWorkerSocket>& connection) {
  std::lock_guard lock(mutex_);
  if (stopping_ || static_cast<int>(waiting_.size()) + running_ >= maxConnections_) return false;
  const AddressKey address = connection->Peer().ipv4;
  const auto held = perAddress_.find(address);
  if (held != perAddress_.end() && held->second >= maxPerAddress_) return false;
  const auto waiting = waitingPerAddress_.find(address);
  if (waiting != waitingPerAddress_.end() && waiting->second >= maxWaitingPerAddress_) return false;
  waiting_.push_back(std::move(connection));
  // Each queued connection has an idle thread to claim it, so waking one suffices.
  if (idleThreads_ >= static_cast<int>(waiting_.size())) {
    queued_.notify_one();
  } else {
    // Fewer than maxConnections_ connections are taken, and every thread not idle serves one.
    try {
      std::thread thread(&CWorkerSocketPool::ThreadLoop, this);
      const std::thread::id id = thread.get_id();
      threads_.emplace(id, std::move(thread));
    } catch (const std::system_error&) {
      // Counts are not yet raised, so handing the connection back undoes everything.
      connection = std::move(waiting_.back());
      waiting_.pop_back();
      return false;
    }
  }
  ++perAddress_[address];
  ++waitingPerAddress_[address];
  // The notice takes the lock itself because it runs on the connection's thread; Release tolerates
  // an address already cleared by StopAndJoin.
  waiting_.back()->SetRequestNotice([this, address] {
    std::lock_guard released(mutex_);
    Release(waitingPerAddress_, address);
  });
  return true;
}

void CWorkerSocketPool::Release(std::map<AddressKey, int>& counts, const AddressKey& address) {
  const auto held = counts.find(address);
  // Erasing at zero keeps only addresses that still hold connections.
  if (held != counts.end() && --held->second <= 0) counts.erase(held);
}

int CWorkerSocketPool::Active() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size()) + running_;
}

int CWorkerSocketPool::Threads() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(threads_.size());
}

bool CWorkerSocketPool::HasRoom() const { return Active() < maxConnections_; }

void CWorkerSocketPool::ClearRoomSignal() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(room_.Get(), &count, sizeof count);
}

void CWorkerSocketPool::StopAndJoin() {
  std::map<std::thread::id, std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taking the threads out lets an exiting thread see itself absent; joining happens unlocked
    // because threads need the lock to finish.
    threads.swap(threads_);
  }
  queued_.notify_all();
  for (auto& [id, thread] : threads) thread.join();
  // Threads that left for idleness before the stop are joined here.
  JoinEnded();
  std::deque<std::unique_ptr<CWorkerSocket>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(waiting_);
    perAddress_.clear();
    waitingPerAddress_.clear();
    // Cleared so the pool can serve again.
    stopping_ = false;
  }
  // These connections were never run; closed outside the lock.
  for (const auto& connection : left) connection->CloseAtOnce();
}

void CWorkerSocketPool::JoinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(ended_);
  }
  for (std::thread& thread : ended) thread.join();
}

void CWorkerSocketPool::ThreadLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idleThreads_;
    const bool woken = queued_.wait_for(lock, std::chrono::milliseconds(idleThreadMs_),
                                        [this] { return stopping_ || !waiting_.empty(); });
    --idleThreads_;
    if (!woken) {
      // Idle for long enough: the thread ends. It joins the one that ended before it (which
      // has let go of the lock already), and the next one, or StopAndJoin, joins it.
      std::vector<std::thread> previous;
      previous.swap(ended_);
      const auto self = threads_.find(std::this_thread::get_id());
      // Absent when StopAndJoin has taken the threads over; it joins this one itself.
      if (self != threads_.end()) {
        ended_.push_back(std::move(self->second));
        threads_.erase(self);
      }
      lock.unlock();
      for (std::thread& thread : previous) thread.join();
      return;
    }
    // Woken with nothing to serve: the pool is stopping.
    if (waiting_.empty()) return;
    std::unique_ptr<CWorkerSocket> connection = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    // Read now because the connection is destroyed below.
    const AddressKey address = connection->Peer().ipv4;
    connection->Run();
    connection.reset();
    lock.lock();
    --running_;
    Release(perAddress_, address);
    // True only when the pool was full just before this connection finished, e.g. with
    // maxConnections 8 and 7 still taken.
    if (static_cast<int>(waiting_.size()) + running_ + 1 == maxConnections_) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(room_.Get(), &one, sizeof one);
    }
  }
}

}  // namespace korvan
