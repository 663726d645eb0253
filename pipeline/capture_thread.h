#pragma once
// Pulls frames from the capture device as fast as the device delivers them. The device writes
// into a frame of this thread's own, taken from a pool, in the camera's own format; each delivered
// frame is numbered and handed over under `FrameLock` as the newest frame (the shared frame
// changes hands, its pixels are not copied). Once handed over a frame is never written again:
// the next grab takes another frame from the pool, which recycles only frames nobody holds. The
// capture thread holds the lock only for the hand-over, never while the device waits for the
// camera (a lock held across those waits would starve the processing thread, as mutexes are not
// fair).
//
// A device that reports its stream lost (kGrabLost), or that will not start, is stopped and
// started again after growing pauses (CReopenBackoff); meanwhile the loop goes on turning once a
// second with grabs that bring no picture, and a stop request ends a pause at once.
//
// A device that cannot be used yet when monitoring begins (a camera not plugged in, a network
// camera that is down, so that it cannot be opened or tell its frame size) is sought with the same
// pauses by a loop of its own (Seek), on this thread so that the main window never waits for it.
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "capture/capture_device.h"
#include <memory>

#include "image/camera_frame.h"
#include "image/frame_pool.h"
#include "pipeline/reopen_backoff.h"
#include "platform/clock.h"
#include "platform/loop_control.h"
#include "platform/manual_event.h"
#include "platform/worker_thread.h"

namespace korvan {

class ICaptureUi;

// Grabs after which the processing thread is told that frames flow: the first two of a run
// never wake it.
inline constexpr int kGrabsBeforeFlowing = 2;
// Longest wait between two grabs of a lost device while it waits to be started again.
inline constexpr std::int64_t kLostGrabIntervalMs = 1000;

class CCaptureThread {
 public:
  // `framesFlowing` belongs to the processing thread; `ui` is the parent of the device's start;
  // `clock` (outliving the thread) times the pauses before a lost device is started again.
  CCaptureThread(CManualEvent& framesFlowing, ICaptureUi* ui, const IClock& clock = SystemClock());
  ~CCaptureThread();
  CCaptureThread(const CCaptureThread&) = delete;
  CCaptureThread& operator=(const CCaptureThread&) = delete;

  // The device of the next run; set while no run is active.
  void SetDevice(CCaptureDevice* device) { device_ = device; }
  // The frame size the next run grabs; changed only while no run is active.
  void SetFrameSize(int width, int height) {
    frameWidth_ = width;
    frameHeight_ = height;
  }
  // Called on this thread when a grab changed what Flowing and Frames say together (a picture
  // came while frames flow, or frames began to flow), before the grab is told to anybody else,
  // so that whoever waits for a grab finds the call made. Set before the first run.
  void SetPictureNotice(std::function<void()> notice) { pictureNotice_ = std::move(notice); }
  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  bool HasFrameSize() const { return frameWidth_ > 0 && frameHeight_ > 0; }

  // Called on this thread after the device's first failed try of a loop (a search's, or the
  // first start of a run) has been noted in FirstProblem, and when a search has found the
  // device, after its loop has ended. Set before the first run.
  void SetDeviceNotice(std::function<void()> notice) { deviceNotice_ = std::move(notice); }

  // Queues a run of the capture loop; false while one is queued or running.
  bool Run();
  // Queues a search for the device, which is not ready or knows no frame size: it is opened when
  // not ready and asked for its frame size when it has none, the first try at once and each next
  // one after the pause of CReopenBackoff, until the device is ready with a size (the loop then
  // ends by itself, DeviceFound) or a stop. False while a loop is queued or running.
  bool Seek();
  // The last search ended with the device ready and its frame size known.
  bool DeviceFound() const { return found_.load(std::memory_order_acquire); }
  // "camera: cause" of the device's first failed try in the current or last loop; empty when
  // there was none.
  std::string FirstProblem() const;
  // Ends a queued or running loop and waits until it has ended.
  void RequestStop() { loop_.RequestStop(); }
  // Ends the thread; the loop must have been stopped.
  void Quit() { worker_.Quit(); }
  bool LoopRunning() const { return loop_.Running(); }
  // Makes a pause before a restart look at the clock again, and returns once it has; for a
  // clock moved by hand.
  void ClockMoved();

  // Guards the newest frame, the new-frame flag and the grab result.
  std::mutex& FrameLock() { return frameLock_; }
  // Notified after every grab, under FrameLock.
  std::condition_variable& FrameGrabbed() { return frameGrabbed_; }
  // The ones below only while FrameLock is held. The newest frame handed over in this run (null
  // before the first); whoever wants it keeps its own share.
  const std::shared_ptr<const CCameraFrame>& CaptureFrame() const { return captureFrame_; }
  bool NewFrame() const { return newFrame_; }
  // Taking the grab also takes the newest frame if it waits unprocessed.
  void ClearNewFrame() {
    newFrame_ = false;
    frameWaiting_ = false;
  }
  // The outcome of the last grab.
  GrabOutcome GrabResult() const { return grabResult_; }
  // What the processing thread acts on: a frame it has not taken yet, though later grabs found
  // nothing new (a slow source's picture, the first picture of a run), else the last outcome.
  GrabOutcome PendingResult() const { return frameWaiting_ ? kGrabFrame : grabResult_; }

  // Starts of the device tried in the current or last run (tries of a search), the first one
  // included, each counted once it is dealt with (a failed one with its next pause set);
  // FrameGrabbed is notified after each try of a search.
  long long Starts() const { return starts_.load(std::memory_order_relaxed); }
  // Grabs of the current or last run, and those of them that delivered a frame.
  long long Grabs() const { return grabs_.load(std::memory_order_relaxed); }
  long long Frames() const { return frames_.load(std::memory_order_relaxed); }
  // From the grab that sets the processing thread's frames-flowing event until the loop ends.
  bool Flowing() const { return flowing_.load(std::memory_order_acquire); }

 private:
  void CaptureLoop();
  void SeekLoop();
  // One try of a search: opens the device when it is not ready and learns its size when it has
  // none; true when it is ready with a size.
  bool TryToFindDevice();
  // Notes the device's problem when it is the first failure of the loop, and says so.
  void NoteFailure(bool first);
  // A new run or search begins with no problem told yet.
  void ForgetProblem();
  // One grab, or, while the device is away, a wait that brings no picture: starts the device
  // again when its pause is over and stops it when its stream is lost.
  GrabOutcome NextGrab(bool& started, CReopenBackoff& backoff);
  // Waits until the next start is due (true), a stop is requested or a turn of the loop has
  // passed (false).
  bool PauseUntilDue(const CReopenBackoff& backoff);
  // Waits `ms` unless a stop is requested.
  void Pause(std::int64_t ms);
  void WakePause();

  CManualEvent& framesFlowing_;
  ICaptureUi* ui_;
  const IClock& clock_;
  CCaptureDevice* device_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::mutex frameLock_;
  std::condition_variable frameGrabbed_;
  std::shared_ptr<CFramePool> pool_ = CFramePool::Create();
  std::shared_ptr<CCameraFrame> grabFrame_;  // written by the device, this thread only
  std::shared_ptr<const CCameraFrame> captureFrame_;
  std::uint64_t sequence_ = 0;  // of the last frame handed over in this run; this thread only
  bool newFrame_ = false;
  bool frameWaiting_ = false;
  GrabOutcome grabResult_ = kGrabFault;
  std::atomic<long long> grabs_{0};
  std::atomic<long long> frames_{0};
  std::atomic<bool> flowing_{false};
  std::atomic<long long> starts_{0};
  std::mutex pauseMutex_;
  std::condition_variable pauseWake_;
  std::condition_variable clockLooked_;
  bool pausing_ = false;        // the loop waits for a start to be due; under pauseMutex_
  long long clockMoves_ = 0;    // ClockMoved calls; under pauseMutex_
  long long movesLooked_ = 0;   // those the waiting loop has looked at; under pauseMutex_
  std::function<void()> pictureNotice_;
  std::function<void()> deviceNotice_;
  std::atomic<bool> found_{false};
  mutable std::mutex problemMutex_;
  std::string firstProblem_;  // under problemMutex_
  CLoopControl loop_;
  CWorkerThread worker_;  // last: the thread starts once everything above exists
};

}  // namespace korvan
