#pragma once
// Pulls frames from the capture device as fast as the device delivers them. The device writes
// into a grab buffer of this thread's own; each delivered frame then trades places with the
// capture buffer under `FrameLock` (the two buffers' pixels are swapped, not copied). The
// processing thread holds that lock for the whole processing of a frame, so a new frame never
// overwrites one that is still being worked on, and the capture thread holds it only for the
// swap, never while the device waits for the camera (a lock held across those waits would
// starve the processing thread, as mutexes are not fair).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "capture/capture_device.h"
#include "image/frame_image.h"
#include "platform/loop_control.h"
#include "platform/manual_event.h"
#include "platform/worker_thread.h"

namespace korvan {

class ICaptureUi;

// Grabs after which the processing thread is told that frames flow: the first two of a run
// never wake it.
inline constexpr int kGrabsBeforeFlowing = 2;

class CCaptureThread {
 public:
  // `framesFlowing` belongs to the processing thread; `ui` is the parent of the device's start.
  CCaptureThread(CManualEvent& framesFlowing, ICaptureUi* ui);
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

  // Queues a run of the capture loop; false while one is queued or running.
  bool Run();
  // Ends a queued or running loop and waits until it has ended.
  void RequestStop() { loop_.RequestStop(); }
  // Ends the thread; the loop must have been stopped.
  void Quit() { worker_.Quit(); }
  bool LoopRunning() const { return loop_.Running(); }

  // Guards the capture buffer, the new-frame flag and the grab result.
  std::mutex& FrameLock() { return frameLock_; }
  // Notified after every grab, under FrameLock.
  std::condition_variable& FrameGrabbed() { return frameGrabbed_; }
  // The three below only while FrameLock is held. The capture buffer's pixels are the newest
  // frame only until it has been processed: its consumers may trade them for older ones.
  CFrameImage& CaptureBuffer() { return captureBuffer_; }
  bool NewFrame() const { return newFrame_; }
  void ClearNewFrame() { newFrame_ = false; }
  GrabOutcome GrabResult() const { return grabResult_; }

  // Grabs of the current or last run, and those of them that delivered a frame.
  long long Grabs() const { return grabs_.load(std::memory_order_relaxed); }
  long long Frames() const { return frames_.load(std::memory_order_relaxed); }
  // From the grab that sets the processing thread's frames-flowing event until the loop ends.
  bool Flowing() const { return flowing_.load(std::memory_order_acquire); }

 private:
  void CaptureLoop();

  CManualEvent& framesFlowing_;
  ICaptureUi* ui_;
  CCaptureDevice* device_ = nullptr;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::mutex frameLock_;
  std::condition_variable frameGrabbed_;
  CFrameImage grabBuffer_;  // written by the device, this thread only
  CFrameImage captureBuffer_;
  bool newFrame_ = false;
  GrabOutcome grabResult_ = kGrabFault;
  std::atomic<long long> grabs_{0};
  std::atomic<long long> frames_{0};
  std::atomic<bool> flowing_{false};
  std::function<void()> pictureNotice_;
  CLoopControl loop_;
  CWorkerThread worker_;  // last: the thread starts once everything above exists
};

}  // namespace korvan
