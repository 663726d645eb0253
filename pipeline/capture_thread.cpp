#include "pipeline/capture_thread.h"

#include <algorithm>
#include <chrono>

#include "capture/capture_device.h"

namespace korvan {
namespace {

// Pause between the grabs of a loop that has no device or no frame size to grab at.
constexpr std::int64_t kNoDevicePauseMs = 50;

}  // namespace

CCaptureThread::CCaptureThread(CManualEvent& framesFlowing, ICaptureUi* ui, const IClock& clock)
    : framesFlowing_(framesFlowing), ui_(ui), clock_(clock), loop_([this] {
        if (device_ != nullptr) device_->WakeGrab();
        WakePause();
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

bool CCaptureThread::Seek() {
  if (!loop_.Queue()) return false;
  found_.store(false, std::memory_order_release);
  worker_.Post([this] { SeekLoop(); });
  return true;
}

std::string CCaptureThread::FirstProblem() const {
  std::lock_guard guard(problemMutex_);
  return firstProblem_;
}

void CCaptureThread::ForgetProblem() {
  std::lock_guard guard(problemMutex_);
  firstProblem_.clear();
}

void CCaptureThread::NoteFailure(bool first) {
  if (!first) return;
  {
    std::lock_guard guard(problemMutex_);
    firstProblem_ = device_->Problem().Line();
  }
  if (deviceNotice_) deviceNotice_();
}

bool CCaptureThread::TryToFindDevice() {
  if (!device_->IsReady() && !device_->Open(ui_)) return false;
  // A device that knows its size keeps it (a chosen format), as a run would.
  if (device_->GetWidth() <= 0 || device_->GetHeight() <= 0) device_->RefreshFormat(ui_);
  return device_->GetWidth() > 0 && device_->GetHeight() > 0;
}

void CCaptureThread::SeekLoop() {
  if (!loop_.Enter()) return;
  starts_.store(0, std::memory_order_relaxed);
  ForgetProblem();
  bool found = false;
  CReopenBackoff backoff;
  while (device_ != nullptr && !loop_.StopRequested()) {
    if (!PauseUntilDue(backoff)) continue;
    found = TryToFindDevice();
    const bool first = starts_.load(std::memory_order_relaxed) == 0;
    if (!found) {
      backoff.Failed(clock_.MonotonicMs());
      NoteFailure(first);
    }
    {
      std::lock_guard guard(frameLock_);  // a waiter between its look and its wait sees the try
      starts_.fetch_add(1, std::memory_order_relaxed);
    }
    frameGrabbed_.notify_all();
    if (found) break;
  }
  found_.store(found, std::memory_order_release);
  loop_.Leave();
  // Told once the loop has ended, so that the run can begin at once.
  if (found && deviceNotice_) deviceNotice_();
}

void CCaptureThread::WakePause() {
  { std::lock_guard guard(pauseMutex_); }  // a waiter between its look and its wait sees the stop
  pauseWake_.notify_all();
}

void CCaptureThread::ClockMoved() {
  std::unique_lock lock(pauseMutex_);
  if (!pausing_) return;  // the next pause looks at the clock anyway
  const long long move = ++clockMoves_;
  pauseWake_.notify_all();
  clockLooked_.wait(lock, [&] { return !pausing_ || movesLooked_ >= move; });
}

void CCaptureThread::Pause(std::int64_t ms) {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return loop_.StopRequested(); });
}

bool CCaptureThread::PauseUntilDue(const CReopenBackoff& backoff) {
  std::unique_lock lock(pauseMutex_);
  pausing_ = true;
  bool due = false;
  while (!loop_.StopRequested()) {
    const std::int64_t now = clock_.MonotonicMs();
    movesLooked_ = clockMoves_;
    clockLooked_.notify_all();
    if (backoff.Due(now)) {
      due = true;
      break;
    }
    const long long looked = movesLooked_;
    const bool woken = pauseWake_.wait_for(
        lock, std::chrono::milliseconds(std::min(backoff.RemainingMs(now), kLostGrabIntervalMs)),
        [&] { return clockMoves_ != looked || loop_.StopRequested(); });
    if (!woken) break;  // a turn of the loop without a picture
  }
  pausing_ = false;
  clockLooked_.notify_all();
  // A turn that ends just when the start falls due starts the device at once.
  return due || (!loop_.StopRequested() && backoff.Due(clock_.MonotonicMs()));
}

GrabOutcome CCaptureThread::NextGrab(bool& started, CReopenBackoff& backoff) {
  if (grabFrame_ == nullptr) grabFrame_ = pool_->Take();
  if (device_ == nullptr || !HasFrameSize() || grabFrame_ == nullptr) {
    // Nothing can ever be grabbed in this run; the loop still turns, so waiters see grabs fail
    // rather than hang, but it yields between them instead of spinning.
    Pause(kNoDevicePauseMs);
    return kGrabFault;
  }
  if (!started) {
    if (!PauseUntilDue(backoff)) return kGrabLost;
    const bool restart = starts_.load(std::memory_order_relaxed) > 0;
    started = device_->Start(ui_);
    if (!started) backoff.Failed(clock_.MonotonicMs());
    // Counted once the try is dealt with, pause included.
    starts_.fetch_add(1, std::memory_order_relaxed);
    if (!started) {
      // Only a run whose very first start fails is told: a device lost later is told by the
      // silence of its pictures.
      NoteFailure(!restart);
      return kGrabLost;
    }
    // Told at once, so the loop is seen turning again before the first new picture.
    if (restart) return kGrabNoFrameYet;
  }
  GrabOutcome result = device_->Grab(*grabFrame_);
  if (result == kGrabFrame && (grabFrame_->Width() != frameWidth_ || grabFrame_->Height() != frameHeight_)) {
    // Every consumer was sized for the run's frames; a frame of another size is no frame.
    result = kGrabFault;
  }
  if (result == kGrabFrame) {
    backoff.Recovered();
  } else if (result == kGrabLost) {
    device_->Stop();
    started = false;
    backoff.Failed(clock_.MonotonicMs());
  }
  return result;
}

void CCaptureThread::CaptureLoop() {
  if (!loop_.Enter()) return;
  grabs_.store(0, std::memory_order_relaxed);
  frames_.store(0, std::memory_order_relaxed);
  starts_.store(0, std::memory_order_relaxed);
  ForgetProblem();
  {
    std::lock_guard guard(frameLock_);
    newFrame_ = false;
    frameWaiting_ = false;
    grabResult_ = kGrabFault;
    captureFrame_.reset();
  }
  sequence_ = 0;
  CReopenBackoff backoff;
  bool started = false;
  for (long long i = 0; !loop_.StopRequested(); ++i) {
    const GrabOutcome result = NextGrab(started, backoff);
    {
      std::lock_guard guard(frameLock_);
      if (result == kGrabFrame) {
        // The new frame changes hands without a copy; the device writes the next one into a
        // frame nobody holds.
        grabFrame_->SetSequence(++sequence_);
        captureFrame_ = std::move(grabFrame_);
        frames_.fetch_add(1, std::memory_order_relaxed);
        frameWaiting_ = true;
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
  }
  if (started) device_->Stop();
  {
    // A stopped station keeps no frames of its own: the consumers keep what they took.
    std::lock_guard guard(frameLock_);
    captureFrame_.reset();
  }
  grabFrame_.reset();
  pool_->Trim();
  flowing_.store(false, std::memory_order_release);
  framesFlowing_.Reset();
  loop_.Leave();
}

}  // namespace korvan
