#pragma once
// Turns termination signals into bytes on a pipe, so that a loop learns of them through poll()
// and handles them on its own thread instead of inside a signal handler. A signal may arrive on
// any thread of the process. One catcher may be installed at a time; removing it restores the
// handlers that were there before.
#include <memory>
#include <string>
#include <vector>

namespace korvan {

class CClosingWatchdog;

class CSignalCatcher {
 public:
  // Catches `signals` from now on; nullptr (with a reason in `error`) when another catcher is
  // installed or a handler cannot be set.
  static std::unique_ptr<CSignalCatcher> Install(const std::vector<int>& signals,
                                                 std::string* error = nullptr);
  ~CSignalCatcher();
  CSignalCatcher(const CSignalCatcher&) = delete;
  CSignalCatcher& operator=(const CSignalCatcher&) = delete;

  // Readable while caught signals wait to be taken.
  int ReadFd() const;
  // The signals caught since the last call, in arrival order.
  std::vector<int> TakeSignals();

  // Every caught signal also arms `watchdog` (nullptr: none), so that a stop is bounded even
  // while the thread that reads the signals is busy. The watchdog must outlive the catcher.
  void ArmOnSignal(CClosingWatchdog* watchdog);

 private:
  struct Saved;
  explicit CSignalCatcher(std::vector<Saved> saved);
  std::vector<Saved> saved_;
};

}  // namespace korvan
