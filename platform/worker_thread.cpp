/*
 * Runs posted commands on its own thread in posting order. Post appends to the deque under the
 * mutex and wakes Loop, and Quit sets quit_ and joins. Loop exits only when the queue is empty, so
 * commands queued before Quit still run.
 */
#include "platform/worker_thread.h"

namespace korvan {

// thread_ is declared last, so the mutex, condition and queue are constructed before Loop starts
// using them.
CWorkerThread::CWorkerThread() : thread_([this] { Loop(); }) {}

CWorkerThread::~CWorkerThread() { Quit(); }

void CWorkerThread::Post(std::function<void()> command) {
  {
    std::lock_guard guard(mutex_);
    if (quit_) return;
    commands_.push_back(std::move(command));
  }
  posted_.notify_one();
}

void CWorkerThread::Quit() {
  {
    std::lock_guard guard(mutex_);
    quit_ = true;
  }
  posted_.notify_one();
  // joinable makes a second Quit (the destructor after an explicit one) skip the join.
  if (thread_.joinable()) thread_.join();
}

void CWorkerThread::Loop() {
  for (;;) {
    std::function<void()> command;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return quit_ || !commands_.empty(); });
      // Reached with an empty queue only when quit_ is set, because of the wait predicate.
      if (commands_.empty()) return;
      command = std::move(commands_.front());
      commands_.pop_front();
    }
    // Run without the lock, so a command can Post without deadlocking.
    command();
  }
}

}  // namespace korvan
