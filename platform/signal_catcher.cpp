/*
 * Routes caught signals through one non-blocking pipe shared by the whole process. The handler
 * writes each signal as one byte and arms whatever watchdog ArmOnSignal stored, and the owning
 * loop polls ReadFd and drains the bytes with TakeSignals. The pipe is created at most once and
 * never closed. g_installed admits one catcher at a time, and the catcher's destructor puts back
 * the saved handlers and clears both globals so that a later Install starts afresh.
 */
#include "platform/signal_catcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/closing_watchdog.h"

namespace korvan {
namespace {

// The pipe lives as long as the process: a handler running late on another thread must never
// write into a descriptor that has been closed and reused.
int g_pipe[2] = {-1, -1};
// Because creation runs once, a failed pipe2 is final: every later Install reports the same
// g_pipeError.
std::once_flag g_pipeOnce;
int g_pipeError = 0;
std::atomic<bool> g_installed{false};
// Read from inside the handler, hence an atomic that the static_assert below requires to be
// lock-free.
std::atomic<CClosingWatchdog*> g_watchdog{nullptr};
static_assert(std::atomic<CClosingWatchdog*>::is_always_lock_free);

extern "C" void WriteSignalToPipe(int signo) {
  // write may change errno, and the interrupted code on whatever thread took the signal must see
  // its own errno unchanged.
  const int savedErrno = errno;
  // One byte per signal, so TakeSignals turns each byte read back into one signal number.
  const unsigned char byte = static_cast<unsigned char>(signo);
  // Non-blocking: with the pipe full the loop has plenty to read already.
  [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
  if (CClosingWatchdog* watchdog = g_watchdog.load()) watchdog->Arm();
  errno = savedErrno;
}

void CreatePipe() {
  // O_NONBLOCK on both ends: the handler's write never blocks, and TakeSignals' read fails with
  // EAGAIN instead of waiting once the pipe is empty.
  if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipeError = errno;
}

}  // namespace

struct CSignalCatcher::Saved {
  int signo;
  struct sigaction previous;
};

CSignalCatcher::CSignalCatcher(std::vector<Saved> saved) : saved_(std::move(saved)) {}

std::unique_ptr<CSignalCatcher> CSignalCatcher::Install(const std::vector<int>& signals,
                                                        std::string* error) {
  std::call_once(g_pipeOnce, CreatePipe);
  if (g_pipeError != 0) {
    if (error != nullptr) *error = std::string("cannot create signal pipe: ") + std::strerror(g_pipeError);
    return nullptr;
  }
  // exchange sets the flag and tests it in one step, so of two concurrent Installs only one
  // proceeds.
  if (g_installed.exchange(true)) {
    if (error != nullptr) *error = "signals are already being caught";
    return nullptr;
  }
  // Made before any handler is replaced, so every early return below destroys it and so restores
  // whatever handlers were already in saved_.
  std::unique_ptr<CSignalCatcher> catcher(new CSignalCatcher({}));
  catcher->TakeSignals();  // leftovers of an earlier catcher
  struct sigaction action {};
  action.sa_handler = WriteSignalToPipe;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal on any thread resume instead of failing
  // with EINTR; the empty mask blocks nothing extra while the handler runs.
  action.sa_flags = SA_RESTART;
  for (int signo : signals) {
    Saved saved{signo, {}};
    if (::sigaction(signo, &action, &saved.previous) != 0) {
      if (error != nullptr) {
        *error = "cannot catch signal " + std::to_string(signo) + ": " + std::strerror(errno);
      }
      return nullptr;  // the destructor restores what was already replaced
    }
    catcher->saved_.push_back(saved);
  }
  return catcher;
}

CSignalCatcher::~CSignalCatcher() {
  // Restored in reverse, so a signal listed twice ends with its original handler: for {SIGTERM,
  // SIGTERM} the second entry puts back WriteSignalToPipe and then the first puts back the
  // original.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    ::sigaction(it->signo, &it->previous, nullptr);
  }
  g_watchdog = nullptr;
  g_installed = false;
}

void CSignalCatcher::ArmOnSignal(CClosingWatchdog* watchdog) { g_watchdog = watchdog; }

// The same descriptor for every catcher, since the pipe belongs to the process.
int CSignalCatcher::ReadFd() const { return g_pipe[0]; }

std::vector<int> CSignalCatcher::TakeSignals() {
  std::vector<int> taken;
  unsigned char buffer[64];
  for (;;) {
    const ssize_t n = ::read(g_pipe[0], buffer, sizeof buffer);
    // A read interrupted by a signal is retried; n < 0 for any other reason (EAGAIN once the pipe
    // is drained) or n == 0 ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    taken.insert(taken.end(), buffer, buffer + n);
  }
  return taken;
}

}  // namespace korvan
