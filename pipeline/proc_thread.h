#pragma once
// Takes each new frame from the capture thread, hands it to the consumers (pre-alarm ring,
// still picture, video picture) as the shared frame in the camera's format, asks the detection
// schedule, runs the motion detector on a reduced grey picture made straight from that format,
// keeps the motion hold counter and feeds the live view. Nothing here turns a frame into
// blue-green-red pixels unless a consumer wants that frame's colours.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "capture/capture_device.h"
#include <memory>

#include "image/camera_frame.h"
#include "image/grey_image.h"
#include "platform/loop_control.h"
#include "platform/manual_event.h"
#include "platform/worker_thread.h"

namespace korvan {

class CCaptureThread;
class CLiveFrame;
class CMotionDetector;
class CPreAlarmRing;
class CStillPicture;
class CVideoPicture;
class CWeekSchedule;

// New pictures for which motion stays present after the last picture with motion; grabs that
// bring no new picture leave the hold as it is, failed grabs count it down as well.
inline constexpr int kMotionHoldFrames = 5;

// What the processing thread works with; owned by the pipeline, all outliving the thread.
struct ProcThreadParts {
  CPreAlarmRing& ring;
  CStillPicture& still;
  CVideoPicture& video;
  CWeekSchedule& schedule;  // the detection schedule
  CMotionDetector& detector;
  CLiveFrame* live = nullptr;  // none when nothing is displayed
};

class CProcThread {
 public:
  explicit CProcThread(ProcThreadParts parts);
  ~CProcThread();
  CProcThread(const CProcThread&) = delete;
  CProcThread& operator=(const CProcThread&) = delete;

  // Links the capture thread; before the first run.
  void SetCapture(CCaptureThread* capture) { capture_ = capture; }
  // The detection picture: (frame width / scale) x (frame height / scale), the grey reduction of
  // the last frame detected on. Changed only while no run is active.
  CGreyImage& SmallImage() { return smallImage_; }
  void SetScale(int scale) { scale_ = scale; }
  int Scale() const { return scale_; }

  // Queues a run of the processing loop; false while one is queued or running.
  bool Run();
  // Ends a queued or running loop (also while it waits for the first frames) and waits for it.
  void RequestStop() { loop_.RequestStop(); }
  void Quit() { worker_.Quit(); }
  bool LoopRunning() const { return loop_.Running(); }

  // Set by the capture thread from its third grab of a run; reset when its loop ends.
  CManualEvent& FramesFlowing() { return framesFlowing_; }

  // Called on the processing thread when motion (a hold above 0) or `detecting` changed, before
  // the frame counts as processed; also by SetMotionHold. Set before the first run.
  void SetStateNotice(std::function<void()> notice) { stateNotice_ = std::move(notice); }
  // Sets the hold from another thread (the main window clears it) and tells the state notice.
  void SetMotionHold(int hold);

  // Flags shared with the main window; a value one frame old is good enough for every reader.
  std::atomic<bool> motionEnabled{true};
  std::atomic<bool> detectionEnabled{true};
  std::atomic<bool> detecting{false};
  std::atomic<int> motionHold{0};
  std::atomic<bool> previewVisible{false};
  // Only a recording video log reads the video picture; without one no frame is copied there.
  std::atomic<bool> videoWanted{false};

  // Frames processed in the current or last run, and those of them the detector ran on.
  std::int64_t ProcessedFrames() const { return processed_.load(std::memory_order_acquire); }
  std::int64_t DetectedFrames() const { return detected_.load(std::memory_order_acquire); }
  // Waits until `count` frames of the current run have been processed; false after `timeout`.
  bool WaitProcessed(std::int64_t count, std::chrono::milliseconds timeout);

 private:
  void ProcessingLoop();
  // Wakes a loop waiting for frames so that it sees a stop request.
  void WakeForStop();
  // `frame` is the newest frame of the run (null before the first), new when `outcome` says so.
  void ProcessFrame(const std::shared_ptr<const CCameraFrame>& frame, GrabOutcome outcome);
  void UpdateMotionHold(GrabOutcome outcome);
  void CountDownHold();
  // Calls the state notice when motion or `detecting` differ from what it was last told.
  void NoticeStateChange();

  ProcThreadParts parts_;
  CCaptureThread* capture_ = nullptr;
  CGreyImage smallImage_;
  int scale_ = 1;
  std::function<void()> stateNotice_;
  bool toldMotion_ = false;     // processing thread only
  bool toldDetecting_ = false;  // processing thread only
  CManualEvent framesFlowing_;
  std::mutex processedMutex_;
  std::condition_variable frameProcessed_;
  std::atomic<std::int64_t> processed_{0};
  std::atomic<std::int64_t> detected_{0};
  CLoopControl loop_;
  CWorkerThread worker_;  // last: the thread starts once everything above exists
};

}  // namespace korvan
