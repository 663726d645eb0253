#include "web/worker_socket_pool.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace korvan {

CWorkerSocketPool::CWorkerSocketPool(int maxConnections)
    : maxConnections_(std::max(maxConnections, 1)), room_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CWorkerSocketPool::~CWorkerSocketPool() { StopAndJoin(); }

bool CWorkerSocketPool::TryServe(std::unique_ptr<CWorkerSocket>& connection) {
  std::lock_guard lock(mutex_);
  if (stopping_ || static_cast<int>(waiting_.size()) + running_ >= maxConnections_) return false;
  waiting_.push_back(std::move(connection));
  if (idleThreads_ >= static_cast<int>(waiting_.size())) {
    queued_.notify_one();
  } else {
    // Fewer than maxConnections_ connections are taken, and every thread not idle serves one.
    try {
      threads_.emplace_back(&CWorkerSocketPool::ThreadLoop, this);
    } catch (const std::system_error&) {
      connection = std::move(waiting_.back());
      waiting_.pop_back();
      return false;
    }
  }
  return true;
}

int CWorkerSocketPool::Active() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(waiting_.size()) + running_;
}

bool CWorkerSocketPool::HasRoom() const { return Active() < maxConnections_; }

void CWorkerSocketPool::ClearRoomSignal() {
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t got = ::read(room_.Get(), &count, sizeof count);
}

void CWorkerSocketPool::StopAndJoin() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  queued_.notify_all();
  for (std::thread& thread : threads) thread.join();
  std::deque<std::unique_ptr<CWorkerSocket>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(waiting_);
    stopping_ = false;
  }
  for (const auto& connection : left) connection->CloseAtOnce();
}

void CWorkerSocketPool::ThreadLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    ++idleThreads_;
    queued_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idleThreads_;
    if (waiting_.empty()) return;
    std::unique_ptr<CWorkerSocket> connection = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    lock.unlock();
    connection->Run();
    connection.reset();
    lock.lock();
    --running_;
    if (static_cast<int>(waiting_.size()) + running_ + 1 == maxConnections_) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(room_.Get(), &one, sizeof one);
    }
  }
}

}  // namespace korvan
