#include "capture/inotify_file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/monotonic_clock.h"

namespace korvan {
namespace {

// A finished picture: closed after writing, renamed into place, newly made or touched. Single
// writes are not watched: a picture is seldom whole before its writer closes it.
constexpr std::uint32_t kChangeEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ATTRIB;

}  // namespace

CInotifyFileWatch::CInotifyFileWatch()
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CInotifyFileWatch::~CInotifyFileWatch() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void CInotifyFileWatch::Wake() {
  const std::uint64_t one = 1;
  // Fails only when the counter is saturated, and then a wake is pending anyway.
  if (wakeFd_ < 0) return;
  [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
}

void CInotifyFileWatch::DrainWake() {
  std::uint64_t count = 0;
  if (wakeFd_ < 0) return;
  [[maybe_unused]] const ssize_t ignored = ::read(wakeFd_, &count, sizeof count);
}

bool CInotifyFileWatch::PollUntil(std::int64_t deadlineMs, bool withEvents, bool& eventsReady) {
  eventsReady = false;
  for (;;) {
    const auto left = static_cast<int>(std::clamp<std::int64_t>(deadlineMs - MonotonicMs(), 0, INT_MAX));
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {withEvents ? fd_ : -1, POLLIN, 0}};
    const int ready = ::poll(fds, 2, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if ((fds[0].revents & POLLIN) != 0) {
      DrainWake();
      return true;
    }
    eventsReady = (fds[1].revents & POLLIN) != 0;
    return false;
  }
}

void CInotifyFileWatch::Watch(const std::string& path) {
  Unwatch();
  const std::filesystem::path file(path);
  dir_ = file.has_parent_path() ? file.parent_path().string() : std::string(".");
  name_ = file.filename().string();
  AddWatch();
}

void CInotifyFileWatch::Unwatch() {
  if (fd_ >= 0 && watch_ >= 0) ::inotify_rm_watch(fd_, watch_);
  watch_ = -1;
  if (fd_ >= 0) TakeEvents();  // drop what belonged to the old file
  DrainWake();
  dir_.clear();
  name_.clear();
}

bool CInotifyFileWatch::AddWatch() {
  if (fd_ < 0 || name_.empty()) return false;
  watch_ = ::inotify_add_watch(fd_, dir_.c_str(), kChangeEvents | IN_ONLYDIR);
  return watch_ >= 0;
}

bool CInotifyFileWatch::TakeEvents() {
  bool concerned = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      if ((event.mask & IN_Q_OVERFLOW) != 0) concerned = true;
      if ((event.mask & IN_IGNORED) != 0 && event.wd == watch_) {
        watch_ = -1;  // the directory went away; the next wait watches it again if it is back
        concerned = true;
      }
      if (event.len > 0 && event.wd == watch_ && name_ == name) concerned = true;
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  return concerned;
}

bool CInotifyFileWatch::WaitForChange(int timeoutMs) {
  if (watch_ < 0 && !AddWatch()) {
    Sleep(timeoutMs);
    return false;
  }
  const std::int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
  for (;;) {
    bool eventsReady = false;
    if (PollUntil(deadline, true, eventsReady) || !eventsReady) return false;
    if (TakeEvents()) return true;
    if (MonotonicMs() >= deadline) return false;
  }
}

void CInotifyFileWatch::Sleep(int ms) {
  bool eventsReady = false;
  PollUntil(MonotonicMs() + std::max(ms, 0), false, eventsReady);
}

}  // namespace korvan
