#include "pipeline/capture_thread.h"

#include <chrono>
#include <thread>

#include "capture/capture_device.h"

namespace korvan {

CCaptureThread::CCaptureThread(CManualEvent& framesFlowing, ICaptureUi* ui)
    : framesFlowing_(framesFlowing), ui_(ui), loop_([this] {
        if (device_ != nullptr) device_->WakeGrab();
      }) {}

CCaptureThread::~CCaptureThread() {
  loop_.RequestStop();
  worker_.Quit();
}

bool CCaptureThread::Run() {
  if (!loop_.Queue()) return false;
  worker_.Post([this] { CaptureLoop(); });
  return true;
}

void CCaptureThread::CaptureLoop() {
  if (!loop_.Enter()) return;
  grabs_.store(0, std::memory_order_relaxed);
  frames_.store(0, std::memory_order_relaxed);
  const int width = frameWidth_;
  const int height = frameHeight_;
  {
    std::lock_guard guard(frameLock_);
    newFrame_ = false;
    grabResult_ = kGrabFault;
    if (captureBuffer_.Width() != width || captureBuffer_.Height() != height) {
      captureBuffer_.Allocate(width, height);
    }
  }
  if (grabBuffer_.Width() != width || grabBuffer_.Height() != height) {
    grabBuffer_.Allocate(width, height);
  }
  const bool started = device_ != nullptr && !grabBuffer_.Empty() && device_->Start(ui_);
  for (long long i = 0; !loop_.StopRequested(); ++i) {
    // A device that could not start still turns the loop, so waiters see grabs fail rather
    // than hang; it yields between tries instead of spinning.
    const GrabOutcome result = started ? device_->Grab(grabBuffer_.View()) : kGrabFault;
    {
      std::lock_guard guard(frameLock_);
      if (result == kGrabFrame) {
        // The new frame changes hands without a copy; the device writes the next one over
        // the picture the processing thread has finished with.
        captureBuffer_.SwapPixels(grabBuffer_);
        frames_.fetch_add(1, std::memory_order_relaxed);
      }
      grabResult_ = result;
      newFrame_ = true;
      grabs_.store(i + 1, std::memory_order_relaxed);
    }
    const bool flowing = i >= kGrabsBeforeFlowing;
    if (flowing) flowing_.store(true, std::memory_order_release);
    if (pictureNotice_ && flowing && (result == kGrabFrame || i == kGrabsBeforeFlowing)) {
      pictureNotice_();
    }
    frameGrabbed_.notify_all();
    if (flowing) framesFlowing_.Set();
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (started) device_->Stop();
  flowing_.store(false, std::memory_order_release);
  framesFlowing_.Reset();
  loop_.Leave();
}

}  // namespace korvan
