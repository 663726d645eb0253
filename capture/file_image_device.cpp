#include "capture/file_image_device.h"

#include <unistd.h>

#include <algorithm>

#include "capture/capture_ui.h"
#include "capture/device_kinds.h"
#include "capture/frame_decode.h"
#include "capture/resolution_choice.h"
#include "capture/inotify_file_watch.h"

namespace korvan {
namespace {

// Wait after a missing file or one that did not decode, before it is tried again.
constexpr int kRetryWaitMs = 100;
// Longest wait for an unchanged file that is not watched; the next look comes after it.
constexpr int kLongestWaitMs = 500;
// Shortest wait for an unchanged file, so that a refresh interval of 0 cannot spin.
constexpr int kShortestIdleMs = 20;
// Wait for an unchanged file whose directory is watched: its changes end the wait at once, and
// the look after it only finds writers the kernel does not report (network file systems).
constexpr int kWatchedIdleMs = 1000;

}  // namespace

CFileImageDevice::CFileImageDevice(std::unique_ptr<IFileWatch> watch, const IClock& clock)
    : watch_(watch ? std::move(watch) : std::make_unique<CInotifyFileWatch>()), clock_(clock) {}

CFileImageDevice::~CFileImageDevice() = default;

void CFileImageDevice::SetDeviceInfo(const std::any& data) {
  if (const auto* settings = std::any_cast<FileImageSettings>(&data)) settings_ = *settings;
}

bool CFileImageDevice::Open(ICaptureUi* /*parent*/) {
  ready_ = true;
  hasSourceDialog_ = true;
  hasFormatDialog_ = true;
  return true;
}

int CFileImageDevice::Enumerate(std::vector<DeviceListItem>& list) {
  list.push_back({kListName, kDeviceTypeFileImage, FileImageSettings{}});
  return 1;
}

bool CFileImageDevice::Start(ICaptureUi* parent) {
  if (!CanStart(parent)) return false;
  started_ = true;
  lastReadMs_ = clock_.MonotonicMs();
  lastDecoded_.reset();
  watch_->Watch(settings_.fileName);
  return true;
}

GrabOutcome CFileImageDevice::Grab(CCameraFrame& frame) {
  if (!started_ || !PrepareFrame(frame, PixelFormat::kBgr24)) return kGrabFault;
  if (settings_.refreshType == FileRefreshType::kAtTimes) {
    const std::int64_t now = clock_.MonotonicMs();
    const std::int64_t due = lastReadMs_ + settings_.refreshMs;
    if (now < due) {
      // A stop wakes the sleep, so it may last until the next look is due.
      watch_->Sleep(static_cast<int>(due - now));
      return kGrabNoFrameYet;
    }
    lastReadMs_ = now;
  }

  const auto idleMs = watch_->IsWatching()
                          ? kWatchedIdleMs
                          : static_cast<int>(std::clamp<std::uint32_t>(settings_.refreshMs,
                                                                       kShortestIdleMs, kLongestWaitMs));
  FileIdentity identity;
  const bool present = StatPictureFile(settings_.fileName, identity);
  if (!present) lastDecoded_.reset();  // a file made again later is a new picture
  if (present && lastDecoded_ == identity) {
    AwaitChange(idleMs);
    return kGrabNoFrameYet;
  }
  const PictureFileState state =
      present ? ReadPictureFile(settings_.fileName, fileBytes_, identity) : PictureFileState::kMissing;
  const bool decoded =
      state == PictureFileState::kRead &&
      DecodePictureIntoFrame(fileBytes_, frame.BgrPixels(), scratch_);
  ReleaseLargePictureBuffers(fileBytes_, scratch_);
  if (state == PictureFileState::kUnreadable) {
    AwaitChange(kRetryWaitMs);
    return kGrabFault;
  }
  if (!decoded) {
    // Not written yet, being written or not whole: the producer's next version may be good. A
    // file that never becomes a picture leaves the source silent, which the station reports.
    AwaitChange(kRetryWaitMs);
    return kGrabNoFrameYet;
  }
  lastDecoded_ = identity;
  if (settings_.deleteAfterLoad) DeleteDecodedFile();
  return kGrabFrame;
}

std::uint32_t CFileImageDevice::ExpectedFrameIntervalMs() const {
  // Looked at only every refresh interval, the picture cannot come more often; a continuous
  // source goes at its producer's pace, which nobody told the station.
  return settings_.refreshType == FileRefreshType::kAtTimes ? settings_.refreshMs
                                                            : kDefaultFrameIntervalMs;
}

void CFileImageDevice::AwaitChange(int ms) { watch_->WaitForChange(ms); }

void CFileImageDevice::WakeGrab() { watch_->Wake(); }

void CFileImageDevice::DeleteDecodedFile() {
  FileIdentity current;
  if (!StatPictureFile(settings_.fileName, current) || !(current == *lastDecoded_)) return;
  // A failure (the producer may hold the file) is no error: the picture is simply not read
  // again until it changes.
  if (::unlink(settings_.fileName.c_str()) == 0) lastDecoded_.reset();
}

bool CFileImageDevice::Stop() {
  started_ = false;
  watch_->Unwatch();
  return true;
}

bool CFileImageDevice::Load() { return LoadFileImageSettings(settings_); }

bool CFileImageDevice::Save() { return SaveFileImageSettings(settings_); }

bool CFileImageDevice::SourceDialog(ICaptureUi* parent) {
  if (!hasSourceDialog_ || parent == nullptr) return false;
  FileImageSettings edited = settings_;
  if (parent->EditFileCapture(edited)) {
    settings_ = edited;
    Save();
  }
  return true;
}

bool CFileImageDevice::FormatDialog(ICaptureUi* parent) {
  if (parent == nullptr) return false;
  if (AskFrameResolution(*parent, settings_.sizeX, settings_.sizeY)) {
    width_ = settings_.sizeX;
    height_ = settings_.sizeY;
    Save();
  }
  return true;
}

bool CFileImageDevice::RefreshFormat(ICaptureUi* /*parent*/) {
  width_ = settings_.sizeX;
  height_ = settings_.sizeY;
  return true;
}

}  // namespace korvan
