/*
 * Starts a program as a child process with its standard output and error on pipes, collects what
 * it writes, and reaps it. The constructor forks and execs; Drain and the two WaitForStderr
 * methods read the pipes into out_ and err_; Wait drains until both pipes close, then reaps the
 * child and caches its status in status_. The destructor kills and reaps a child whose status is
 * still negative. RunToEnd runs one child to completion, and CKillTimer sends SIGKILL to a pid
 * unless it is destroyed within its limit.
 */
#include "common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace korvan::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env, const std::string& workDir) {
  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps the pipe ends out of the executed program except the dup2 copies, so the
  // pipes close when the child exits.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // 126 when the directory cannot be entered, 127 when execv fails; Wait reports both as exit
    // statuses.
    if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Without closing the parent's write ends, read would never see end of file and Drain(true)
  // would block forever.
  close(outPipe[1]);
  close(errPipe[1]);
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
  if (status_ < 0 && pid_ > 0) {
    kill(pid_, SIGKILL);
    Wait();
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

// Reads what is available from both pipes; with `untilClosed` keeps going until both close.
void ChildProcess::Drain(bool untilClosed) {
  for (;;) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    // Descriptors set to -1 are ignored by poll; a zero timeout takes only what is ready now.
    int open = (outFd_ >= 0) + (errFd_ >= 0);
    if (open == 0) return;
    if (poll(fds, 2, untilClosed ? -1 : 0) <= 0) return;
    for (int i = 0; i < 2; ++i) {
      int& fd = i == 0 ? outFd_ : errFd_;
      if (fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      ssize_t n = read(fd, buffer, sizeof buffer);
      // A read of 0 is end of file, so the pipe is closed and marked -1.
      if (n <= 0) {
        close(fd);
        fd = -1;
      } else {
        (i == 0 ? out_ : err_).append(buffer, static_cast<std::size_t>(n));
      }
    }
    if (!untilClosed) return;
  }
}

bool ChildProcess::WaitForStderrLine(const std::string& text) {
  for (;;) {
    if (err_.find(text) != std::string::npos) return true;
    if (errFd_ < 0) return false;
    pollfd fds[2] = {{errFd_, POLLIN, 0}, {outFd_, POLLIN, 0}};
    // Stdout is polled too, so a child blocked on a full stdout pipe gets drained instead of
    // stalling.
    if (poll(fds, outFd_ >= 0 ? 2 : 1, -1) <= 0) return false;
    Drain(false);
  }
}

bool ChildProcess::WaitForStderrCount(const std::string& text, int count) {
  for (;;) {
    int seen = 0;
    // Counts non-overlapping matches: "ab" in "ababab" gives 3.
    for (std::size_t at = err_.find(text); at != std::string::npos; at = err_.find(text, at + text.size())) ++seen;
    if (seen >= count) return true;
    if (errFd_ < 0) return false;
    pollfd fds[2] = {{errFd_, POLLIN, 0}, {outFd_, POLLIN, 0}};
    if (poll(fds, outFd_ >= 0 ? 2 : 1, -1) <= 0) return false;
    Drain(false);
  }
}

void ChildProcess::Signal(int signo) { kill(pid_, signo); }

int ChildProcess::Wait() {
  if (status_ >= 0) return status_;
  Drain(true);
  int raw = 0;
  while (waitpid(pid_, &raw, 0) < 0) {
    if (errno != EINTR) return status_ = -1;
  }
  // A signal death maps to 128 plus its number, so SIGKILL gives 137.
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  return status_;
}

int RunToEnd(const std::string& program, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& workDir, std::string* out,
             std::string* err) {
  ChildProcess child(program, args, env, workDir);
  int status = child.Wait();
  if (out) *out = child.Stdout();
  if (err) *err = child.Stderr();
  return status;
}

CKillTimer::CKillTimer(pid_t pid, std::chrono::seconds limit)
    : thread_([this, pid, limit] {
        std::unique_lock lock(mutex_);
        // wait_for returns false only when the limit passes without cancelled_ becoming true.
        if (!wake_.wait_for(lock, limit, [this] { return cancelled_; })) ::kill(pid, SIGKILL);
      }) {}

CKillTimer::~CKillTimer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so the timer thread cannot miss it between its check and its wait.
    cancelled_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace korvan::test
