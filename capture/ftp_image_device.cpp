#include "capture/ftp_image_device.h"

#include <algorithm>
#include <chrono>

#include "capture/capture_ui.h"
#include "capture/device_kinds.h"
#include "capture/frame_decode.h"
#include "capture/resolution_choice.h"

namespace korvan {
namespace {

// The pause after a grab that brought no picture, before the next try.
constexpr int kRetryPauseMs = 200;
// The pause of a grab whose picture is not due yet.
constexpr int kNotDuePauseMs = 20;

}  // namespace

CFtpImageDevice::CFtpImageDevice(const IClock& clock) : clock_(clock) {}

CFtpImageDevice::~CFtpImageDevice() { session_.Close(); }

void CFtpImageDevice::SetDeviceInfo(const std::any& data) {
  if (const auto* settings = std::any_cast<FtpImageSettings>(&data)) settings_ = *settings;
}

bool CFtpImageDevice::Open(ICaptureUi* /*parent*/) {
  // The server is not contacted: it may be down now and up when monitoring starts.
  ready_ = hasSourceDialog_ = hasFormatDialog_ = true;
  return true;
}

int CFtpImageDevice::Enumerate(std::vector<DeviceListItem>& list) {
  list.push_back({kListName, kDeviceTypeFtpImage, FtpImageSettings{}});
  return 1;
}

bool CFtpImageDevice::Start(ICaptureUi* parent) {
  if (!CanStart(parent) || !FtpNamesAreSafe(settings_)) return false;
  if (!settings_.disconnectAfter && session_.Connect(settings_) != CFtpImageSession::Result::kOk) {
    // A stop that cut the login short is over with this start.
    wake_.store(false);
    return false;
  }
  started_ = true;
  lastDownloadMs_ = clock_.MonotonicMs();
  return true;
}

GrabOutcome CFtpImageDevice::Grab(CCameraFrame& frame) {
  if (!started_ || !PrepareFrame(frame, PixelFormat::kBgr24)) return kGrabFault;
  if (settings_.refreshType == FtpRefreshType::kAtTimes) {
    const std::int64_t now = clock_.MonotonicMs();
    if (now - lastDownloadMs_ < settings_.refreshMs) {
      Pause(kNotDuePauseMs);
      return kGrabNoFrameYet;
    }
    lastDownloadMs_ = now;
  }
  using Result = CFtpImageSession::Result;
  // A connection of the run that broke is built again here rather than at the next start.
  if (!session_.IsOpen()) {
    const Result connected = session_.Connect(settings_);
    if (connected == Result::kWoken) return kGrabNoFrameYet;
    if (connected != Result::kOk) {
      Pause(kRetryPauseMs);
      return kGrabLost;
    }
  }
  const Result downloaded = session_.Download(picture_);
  bool decoded = false;
  if (downloaded == Result::kOk) {
    decoded = DecodePictureIntoFrame(picture_, frame.BgrPixels(), scratch_);
    // Only a picture that became a frame is taken off the server; a damaged one stays for a look.
    if (decoded && settings_.deleteAfterLoad) session_.Delete();
  }
  ReleaseLargePictureBuffers(picture_, scratch_);
  // A connection that broke, or that a failed transfer may have left out of step with the server,
  // is dropped, so that the next grab builds it again; a server that answered that the picture
  // is not there yet keeps it.
  const bool broken = downloaded != Result::kOk && downloaded != Result::kWoken && !session_.LastWasMissingFile();
  if (settings_.disconnectAfter || broken) session_.Close();
  if (decoded) return kGrabFrame;
  if (downloaded == Result::kWoken) return kGrabNoFrameYet;
  Pause(kRetryPauseMs);
  // A transfer that broke the session (its data connection failed, or it was cut off) is a lost
  // source like an unreachable server: the capture thread starts it again after growing pauses.
  // Retried at once, a data connection that a firewall refuses would cost a login per grab.
  return broken ? kGrabLost : kGrabNoFrameYet;
}

void CFtpImageDevice::Pause(int ms) {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return wake_.load(); });
}

void CFtpImageDevice::WakeGrab() {
  {
    std::lock_guard lock(pauseMutex_);
    wake_.store(true);
  }
  pauseWake_.notify_all();
}

bool CFtpImageDevice::Stop() {
  if (started_) session_.Close();
  started_ = false;
  wake_.store(false);
  return true;
}

std::uint32_t CFtpImageDevice::ExpectedFrameIntervalMs() const {
  return settings_.refreshType == FtpRefreshType::kAtTimes ? std::max(settings_.refreshMs, kDefaultFrameIntervalMs)
                                                           : kDefaultFrameIntervalMs;
}

bool CFtpImageDevice::Load() { return LoadFtpImageSettings(settings_); }

bool CFtpImageDevice::Save() { return SaveFtpImageSettings(settings_); }

bool CFtpImageDevice::SourceDialog(ICaptureUi* parent) {
  if (!hasSourceDialog_ || parent == nullptr) return false;
  FtpImageSettings edited = settings_;
  if (parent->EditFtpCapture(edited)) {
    settings_ = std::move(edited);
    Save();
  }
  return true;
}

bool CFtpImageDevice::FormatDialog(ICaptureUi* parent) {
  if (parent == nullptr) return false;
  if (AskFrameResolution(*parent, settings_.sizeX, settings_.sizeY)) {
    width_ = settings_.sizeX;
    height_ = settings_.sizeY;
    Save();
  }
  return true;
}

bool CFtpImageDevice::RefreshFormat(ICaptureUi* /*parent*/) {
  width_ = settings_.sizeX;
  height_ = settings_.sizeY;
  return true;
}

}  // namespace korvan
