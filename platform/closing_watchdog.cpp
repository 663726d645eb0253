#include "platform/closing_watchdog.h"

#include <cerrno>
#include <system_error>

namespace korvan {

CClosingWatchdog::CClosingWatchdog(std::chrono::milliseconds bound, Expiry expired)
    : bound_(bound), expired_(std::move(expired)) {
  if (::sem_init(&armed_, 0, 0) != 0) {
    throw std::system_error(errno, std::generic_category(), "sem_init");
  }
  thread_ = std::thread([this] { Watch(); });
}

CClosingWatchdog::~CClosingWatchdog() {
  Finish();
  ::sem_post(&armed_);  // wakes a watchdog that was never armed
  thread_.join();
  ::sem_destroy(&armed_);
}

void CClosingWatchdog::Arm() noexcept {
  // sem_post is one of the few calls a signal handler may make.
  ::sem_post(&armed_);
}

void CClosingWatchdog::Finish() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  finishedChanged_.notify_all();
}

void CClosingWatchdog::Watch() {
  while (::sem_wait(&armed_) != 0 && errno == EINTR) {
  }
  std::unique_lock lock(mutex_);
  if (finishedChanged_.wait_for(lock, bound_, [this] { return finished_; })) return;
  lock.unlock();
  if (expired_) expired_(Step());
}

}  // namespace korvan
