#pragma once
// Waiting of the file picture source: it waits for the picture file to change instead of polling
// it at full speed. Tests replace it to run the source without real time passing.
#include <string>

namespace korvan {

class IFileWatch {
 public:
  virtual ~IFileWatch() = default;

  // The file whose changes end WaitForChange early; replaces an earlier one.
  virtual void Watch(const std::string& path) = 0;
  virtual void Unwatch() = 0;
  // Waits at most `timeoutMs`; true when it ended because the watched file was written,
  // replaced, created or touched.
  virtual bool WaitForChange(int timeoutMs) = 0;
  // Waits `ms` whatever happens to the file.
  virtual void Sleep(int ms) = 0;
  // Ends the current or the next wait or sleep early; callable from any thread. Unwatch forgets
  // a wake that no wait has taken.
  virtual void Wake() = 0;
  // True while changes of the file are reported; otherwise a wait lasts its whole timeout.
  virtual bool IsWatching() const = 0;
};

}  // namespace korvan
