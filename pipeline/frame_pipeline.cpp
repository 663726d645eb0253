/*
 * Builds one station's capture and processing threads and drives their runs from the main window's
 * thread. StartThreads makes the processing thread first, because the capture thread is built on
 * its frames-flowing event, then wires the two together and hands on the notices. Each run goes
 * through ApplyFrameSize, which sizes the still, video and detection pictures, then BeginPipeline,
 * which starts capture before processing. HaltPipeline stops processing before capture, and
 * EndThreads halts, quits both threads and saves the schedule.
 */
#include "pipeline/frame_pipeline.h"

#include "capture/capture_device.h"
#include "detect/grey_reduction.h"
#include "image/image_stamp.h"
#include "image/logo_overlay.h"
#include "pipeline/live_frame.h"

namespace korvan {

CFramePipeline::CFramePipeline(ICaptureUi* ui, const CImageStamp& stamp, CLiveFrame* live,
                               const IClock& clock)
    : ui_(ui), clock_(clock), stamp_(stamp), live_(live), ring_(clock) {
  // Every copy the frame cache makes is stamped through stamp_, so the stamp must outlive the
  // pipeline.
  frames_.SetStamp([this](CFrameImage& copy) { stamp_.StampInPlace(copy); });
  still_.SetCache(&frames_);
}

CFramePipeline::~CFramePipeline() { EndThreads(); }

void CFramePipeline::StartThreads(const std::string& scheduleFile) {
  // A second call while the threads exist does nothing, schedule load included.
  if (proc_ != nullptr) return;
  scheduleLoad_ = schedule_.Load(scheduleFile);
  proc_ = std::make_unique<CProcThread>(
      ProcThreadParts{ring_, still_, video_, schedule_, detector_, live_});
  capture_ = std::make_unique<CCaptureThread>(proc_->FramesFlowing(), ui_, clock_);
  proc_->SetCapture(capture_.get());
  proc_->SetStateNotice(notices_.state);
  capture_->SetPictureNotice(notices_.picture);
  capture_->SetDeviceNotice(notices_.device);
}

void CFramePipeline::EndThreads() {
  if (proc_ == nullptr) return;
  HaltPipeline();
  proc_->Quit();
  capture_->Quit();
  proc_.reset();
  capture_.reset();
  // A refused schedule file is left as it is on disk.
  if (scheduleLoad_ != ScheduleLoadResult::kRefused) schedule_.Save();
}

void CFramePipeline::ApplyFrameSize(const CCaptureDevice& device, bool smallImage) {
  if (proc_ == nullptr) return;
  // On the first call smallImage_ is empty and takes the new setting, so the check below compares
  // it with itself; later it keeps the setting of the last reallocation.
  if (!smallImage_) smallImage_ = smallImage;
  const int width = device.GetWidth();
  const int height = device.GetHeight();
  frameWidth_ = width;
  frameHeight_ = height;
  capture_->SetFrameSize(width, height);
  CGreyImage& small = proc_->SmallImage();
  // With 640 x 480 adopted twice under the same setting, the second call only sets the capture
  // size again and keeps every picture as it was.
  if (still_.Width() == width && still_.Height() == height && *smallImage_ == smallImage &&
      !small.Empty()) {
    return;
  }
  smallImage_ = smallImage;
  still_.Allocate(width, height);
  video_.Allocate(width, height);
  const int scale = DetectionScale(width, smallImage);
  proc_->SetScale(scale);
  // A size that cannot be allocated (0 x 0 among them) leaves the detector without one.
  if (small.Allocate(ReducedSize(width, scale), ReducedSize(height, scale))) {
    detector_.SetPictureSize(small.Width(), small.Height());
  } else {
    detector_.SetPictureSize(0, 0);
  }
}

bool CFramePipeline::BeginPipeline(CCaptureDevice& device, const PipelineRun& run) {
  if (proc_ == nullptr || proc_->LoopRunning() || capture_->LoopRunning()) return false;
  // value_or(false) applies the full-size setting when no size has been adopted yet.
  if (device.GetWidth() == 0 || device.GetHeight() == 0) {
    device.RefreshFormat(ui_);
    ApplyFrameSize(device, smallImage_.value_or(false));
  }
  // Fails when the size is zero or the detection picture could not be allocated.
  if (!HasFrameSize()) return false;
  proc_->previewVisible.store(run.showLive && live_ != nullptr);
  proc_->videoWanted.store(run.recordVideo);
  // Without keepPreAlarm the ring keeps whatever state it has; HaltPipeline tears it down.
  if (run.keepPreAlarm) {
    const OverlaySnapshot overlay = stamp_.Overlay();
    ring_.SetUp(static_cast<int>(run.archive.maxImages), run.archive.timeBetweenMs,
                static_cast<int>(run.archive.quality), frameWidth_, frameHeight_,
                [overlay](BgrView picture) { DrawLogo(picture, overlay); });
  }
  capture_->SetDevice(&device);
  capture_->Run();
  proc_->Run();
  return true;
}

bool CFramePipeline::SeekDevice(CCaptureDevice& device) {
  if (proc_ == nullptr || proc_->LoopRunning() || capture_->LoopRunning()) return false;
  capture_->SetDevice(&device);
  return capture_->Seek();
}

void CFramePipeline::HaltPipeline() {
  if (proc_ == nullptr) return;
  proc_->previewVisible.store(false);
  proc_->RequestStop();
  // Processing is asked to stop before capture, so it stops waiting for grabs first.
  capture_->RequestStop();
  ring_.TearDown();
}

bool CFramePipeline::WaitForFrames(std::chrono::milliseconds timeout) {
  return proc_ != nullptr && proc_->FramesFlowing().WaitFor(timeout);
}

std::int64_t CFramePipeline::PicturesDelivered() const {
  // Before frames flow, Frames may still hold a previous run's count, so 0 is reported instead.
  if (proc_ == nullptr || !capture_->Flowing()) return 0;
  return capture_->Frames();
}

bool CFramePipeline::HasFrameSize() const {
  return proc_ != nullptr && capture_->HasFrameSize() && !proc_->SmallImage().Empty();
}

void CFramePipeline::SetPreviewVisible(bool visible) {
  if (proc_ != nullptr) proc_->previewVisible.store(visible && live_ != nullptr);
}

bool CFramePipeline::SaveStillImage(const std::string& path, int quality, std::string* error) {
  // A zero result from the encoder counts as failure.
  return SaveNewestJpeg(frames_, path, quality, error) != 0;
}

}  // namespace korvan
