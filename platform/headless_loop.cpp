/*
 * Runs posted work and keyed timers on the thread inside Run(), sleeping in poll() on an eventfd
 * that Post, Quit and Wake write to, and on the signal catcher's descriptor once QuitOnSignals has
 * installed it. Each round drains the wake counter, runs the posted batch, fires due timers, then
 * waits until the next timer is due or something wakes it.
 */
#include "platform/headless_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

#include "platform/monotonic_clock.h"

namespace korvan {

CHeadlessLoop::CHeadlessLoop() {
  // Non-blocking, so DrainWake returns at once when the counter is already zero, as it is after
  // poll ended on a timeout.
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

CHeadlessLoop::~CHeadlessLoop() { ::close(wakeFd_); }

void CHeadlessLoop::SetKeyedTimer(TimerKey key, std::uint32_t intervalMs, Callback callback) {
  timers_.Set(key, intervalMs, std::move(callback), MonotonicMs());
}

bool CHeadlessLoop::KillKeyedTimer(TimerKey key) { return timers_.Kill(key); }

void CHeadlessLoop::Post(Callback work) {
  {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(std::move(work));
  }
  Wake();
}

void CHeadlessLoop::Quit(int exitCode) {
  // The code is stored before the flag, so a Run that sees quit_ returns this code.
  exitCode_ = exitCode;
  quit_ = true;
  Wake();
}

bool CHeadlessLoop::QuitOnSignals(SignalHandler onSignal, std::string* error,
                                  CClosingWatchdog* watchdog) {
  if (!signals_) {
    // Installed once; later calls only re-arm the watchdog and replace the handler.
    signals_ = CSignalCatcher::Install({SIGINT, SIGTERM}, error);
    if (!signals_) return false;
  }
  signals_->ArmOnSignal(watchdog);
  onSignal_ = std::move(onSignal);
  return true;
}

void CHeadlessLoop::Wake() {
  const std::uint64_t one = 1;
  // Only fails when the counter is saturated, and then the loop is awake anyway.
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void CHeadlessLoop::DrainWake() {
  std::uint64_t count = 0;
  // One read resets the eventfd counter to zero, however many Wake calls added to it.
  [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
}

void CHeadlessLoop::RunPosted() {
  // Work posted while this batch runs waits for the next round, after due timers.
  std::deque<Callback> batch;
  {
    std::lock_guard lock(postedMutex_);
    // The lock is held only for the swap, so callbacks run unlocked and may call Post themselves.
    batch.swap(posted_);
  }
  while (!batch.empty() && !quit_) {
    Callback work = std::move(batch.front());
    batch.pop_front();
    if (work) work();
  }
  if (!batch.empty()) {
    // Quit came in the middle: what is left stays queued, ahead of newer work, for a later Run.
    std::lock_guard lock(postedMutex_);
    batch.insert(batch.end(), std::make_move_iterator(posted_.begin()),
                 std::make_move_iterator(posted_.end()));
    posted_.swap(batch);
  }
}

void CHeadlessLoop::FireDueTimers() {
  const std::int64_t now = MonotonicMs();
  std::int64_t due = 0;
  // Each timer fires at most once per round: its next period starts after `now`.
  while (!quit_) {
    const auto callback = timers_.TakeDue(now, /*catchUp=*/false, due);
    if (!callback) break;
    (*callback)();
  }
}

void CHeadlessLoop::HandleSignals() {
  for (int signo : signals_->TakeSignals()) {
    if (onSignal_) {
      onSignal_(signo);
    } else {
      Quit(0);
    }
  }
}

int CHeadlessLoop::PollTimeoutMs() const {
  const auto next = timers_.NextDue();
  if (!next) return -1;
  // For example, a timer due at 1500 with the clock at 1200 gives a 300 ms wait; no timer at all
  // gives -1, which poll takes as no timeout.
  const std::int64_t wait = *next - MonotonicMs();
  if (wait <= 0) return 0;
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

int CHeadlessLoop::Run() {
  while (!quit_) {
    // Drained before the work, so a Post made while this round runs leaves the counter non-zero
    // and the poll below returns at once.
    DrainWake();
    RunPosted();
    if (quit_) break;
    FireDueTimers();
    if (quit_) break;

    // poll ignores an entry whose descriptor is -1, which is the case when no signals are caught.
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {signals_ ? signals_->ReadFd() : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, PollTimeoutMs());
    if (ready < 0 && errno != EINTR) {
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (ready > 0 && signals_ && (fds[1].revents & POLLIN) != 0) HandleSignals();
  }
  // Cleared so that a later Run starts afresh.
  quit_ = false;
  return exitCode_;
}

}  // namespace korvan
