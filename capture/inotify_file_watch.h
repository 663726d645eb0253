#pragma once
// Watches the picture file's directory with inotify, so a new picture is noticed as soon as its
// writer closes it or renames it into place. Without inotify (or without the directory) a wait
// simply lasts its whole timeout, and the caller's polling takes over.
#include <string>

#include "capture/file_watch.h"

namespace korvan {

class CInotifyFileWatch final : public IFileWatch {
 public:
  CInotifyFileWatch();
  ~CInotifyFileWatch() override;
  CInotifyFileWatch(const CInotifyFileWatch&) = delete;
  CInotifyFileWatch& operator=(const CInotifyFileWatch&) = delete;

  void Watch(const std::string& path) override;
  void Unwatch() override;
  bool WaitForChange(int timeoutMs) override;
  void Sleep(int ms) override;
  void Wake() override;

  // True while the directory is watched.
  bool IsWatching() const override { return watch_ >= 0; }

 private:
  bool AddWatch();
  // Reads the pending events; true when one concerned the watched file.
  bool TakeEvents();
  // Polls the wake descriptor and, with `withEvents`, the inotify one until `deadlineMs`; true
  // when a wake ended it, `eventsReady` when inotify events did.
  bool PollUntil(std::int64_t deadlineMs, bool withEvents, bool& eventsReady);
  void DrainWake();

  int fd_ = -1;
  int wakeFd_ = -1;
  int watch_ = -1;
  std::string dir_;
  std::string name_;
};

}  // namespace korvan
