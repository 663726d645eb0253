#pragma once
// A thread that runs the commands posted to it one after another, in place of a thread with a
// message loop: the pipeline posts "run the loop" to it and, at the end, quits it.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace korvan {

class CWorkerThread {
 public:
  CWorkerThread();
  // Quits the thread if it still runs.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  // Queues `command`; ignored once Quit was called.
  void Post(std::function<void()> command);
  // Lets the commands queued so far finish, ends the thread and waits for it.
  void Quit();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> commands_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace korvan
