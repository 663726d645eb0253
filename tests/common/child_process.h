#pragma once
// Runs a program as a child process for tests: arguments, extra environment and working
// directory, with its standard output and error captured.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvan::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}, const std::string& workDir = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads standard error until a line containing `text` arrives or the child closes it;
  // true when the line was seen.
  bool WaitForStderrLine(const std::string& text);
  // Like WaitForStderrLine, until `text` has appeared `count` times.
  bool WaitForStderrCount(const std::string& text, int count);
  void Signal(int signo);
  // Waits for the child to end and collects the rest of its output; the exit status, or
  // 128 + signal number when a signal ended it.
  int Wait();

  pid_t Pid() const { return pid_; }
  const std::string& Stdout() const { return out_; }
  const std::string& Stderr() const { return err_; }

 private:
  void Drain(bool untilClosed);
  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int status_ = -1;
  std::string out_;
  std::string err_;
};

// Kills a child with SIGKILL once `limit` has passed, unless destroyed before: the waits of a test
// end at the latest then, and a child that hangs never outlives its test.
class CKillTimer {
 public:
  CKillTimer(pid_t pid, std::chrono::seconds limit);
  ~CKillTimer();
  CKillTimer(const CKillTimer&) = delete;
  CKillTimer& operator=(const CKillTimer&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
  std::thread thread_;
};

// Runs the program to its end and returns its exit status.
int RunToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& workDir,
             std::string* out = nullptr, std::string* err = nullptr);

}  // namespace korvan::test
