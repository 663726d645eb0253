#include "pipeline/proc_thread.h"

#include "archive/pre_alarm_ring.h"
#include "detect/day_record.h"
#include "detect/grey_reduction.h"
#include "detect/motion_detector.h"
#include "detect/week_schedule.h"
#include "image/still_picture.h"
#include "pipeline/capture_thread.h"
#include "pipeline/live_frame.h"
#include "pipeline/video_picture.h"

namespace korvan {

CProcThread::CProcThread(ProcThreadParts parts)
    : parts_(parts), loop_([this] { WakeForStop(); }) {}

void CProcThread::WakeForStop() {
  framesFlowing_.Wake();
  if (capture_ == nullptr) return;
  // Taken once so that a loop between its look at the stop request and its wait cannot miss
  // the notification: it either sees the request or is already waiting.
  { std::lock_guard frameLock(capture_->FrameLock()); }
  capture_->FrameGrabbed().notify_all();
}

CProcThread::~CProcThread() {
  loop_.RequestStop();
  worker_.Quit();
}

bool CProcThread::Run() {
  if (capture_ == nullptr || !loop_.Queue()) return false;
  worker_.Post([this] { ProcessingLoop(); });
  return true;
}

void CProcThread::ProcessingLoop() {
  if (!loop_.Enter()) return;
  processed_.store(0, std::memory_order_release);
  detected_.store(0, std::memory_order_release);
  framesFlowing_.Wait([this] { return loop_.StopRequested(); });
  while (!loop_.StopRequested()) {
    std::shared_ptr<const CCameraFrame> frame;
    GrabOutcome outcome = kGrabFault;
    {
      std::unique_lock frameLock(capture_->FrameLock());
      // Sleeps until the capture thread has grabbed or a stop is requested: no polling.
      capture_->FrameGrabbed().wait(frameLock,
                                    [this] { return capture_->NewFrame() || loop_.StopRequested(); });
      if (!capture_->NewFrame()) break;
      outcome = capture_->PendingResult();
      capture_->ClearNewFrame();
      frame = capture_->CaptureFrame();
    }
    // A handed-over frame is never written again, so it is processed without the lock and the
    // next grab goes on meanwhile.
    ProcessFrame(frame, outcome);
  }
  parts_.detector.Stop();
  detecting.store(false);
  motionHold.store(0);
  NoticeStateChange();
  loop_.Leave();
}

void CProcThread::ProcessFrame(const std::shared_ptr<const CCameraFrame>& frame, GrabOutcome outcome) {
  // Without a new frame there is no picture anybody may get again.
  const bool grabbed = outcome == kGrabFrame && frame != nullptr;
  if (grabbed) {
    parts_.ring.Feed(frame);
    if (videoWanted.load(std::memory_order_relaxed)) parts_.video.Offer(frame);
  }
  const bool active = parts_.schedule.IsOnNow() == kMinuteOn;
  if (active && detectionEnabled.load()) {
    if (motionEnabled.load() && grabbed && ReduceToGrey(*frame, scale_, smallImage_)) {
      // The detector starts with the first picture it is given, so its background is the scene
      // as the camera shows it now: seeded from a black picture or one of an earlier run, it
      // would see nothing for a hundred pictures or more, which is many minutes of a slow source.
      const GreyView grey = smallImage_.View();
      if (!parts_.detector.IsRunning()) parts_.detector.Start(grey);
      if (parts_.detector.ProcessFrame(grey) != 0) {
        detected_.fetch_add(1, std::memory_order_acq_rel);
      }
    }
    detecting.store(true);
    if (!motionEnabled.load()) motionHold.store(0);
  } else {
    detecting.store(false);
    motionHold.store(0);
  }
  UpdateMotionHold(outcome);
  NoticeStateChange();
  if (grabbed && previewVisible.load() && parts_.live != nullptr) {
    parts_.live->Offer(*frame, parts_.detector.Mask(), scale_, motionHold.load() > 0);
  }
  if (grabbed) parts_.still.Offer(frame);
  {
    std::lock_guard guard(processedMutex_);
    processed_.fetch_add(1, std::memory_order_acq_rel);
  }
  frameProcessed_.notify_all();
}

void CProcThread::NoticeStateChange() {
  const bool motion = motionHold.load() > 0;
  const bool detectingNow = detecting.load();
  if (motion == toldMotion_ && detectingNow == toldDetecting_) return;
  toldMotion_ = motion;
  toldDetecting_ = detectingNow;
  if (stateNotice_) stateNotice_();
}

void CProcThread::SetMotionHold(int hold) {
  motionHold.store(hold);
  if (stateNotice_) stateNotice_();
}

bool CProcThread::WaitProcessed(std::int64_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(processedMutex_);
  return frameProcessed_.wait_for(lock, timeout, [&] { return ProcessedFrames() >= count; });
}

void CProcThread::UpdateMotionHold(GrabOutcome outcome) {
  if (!detecting.load() || !motionEnabled.load()) {
    motionHold.store(0);
    return;
  }
  switch (outcome) {
    case kGrabFrame:
      if (parts_.detector.CountRegions() > 0) {
        motionHold.store(kMotionHoldFrames);
      } else {
        CountDownHold();
      }
      break;
    case kGrabNoFrameYet:
      // The scene is what the last picture showed until the next one comes: the hold stays.
      break;
    case kGrabFault:
    case kGrabLost:
      // The old map would report the old motion again and keep an alarm alive for as long as
      // the camera fails; the hold counts down instead.
      CountDownHold();
      break;
  }
}

void CProcThread::CountDownHold() {
  // The main window may clear the counter meanwhile; a clear is never undone.
  int hold = motionHold.load();
  while (hold > 0 && !motionHold.compare_exchange_weak(hold, hold - 1)) {
  }
}

}  // namespace korvan
