#include "capture/capture_device.h"

namespace korvan {

std::string CaptureProblem::Line() const {
  if (camera.empty()) return cause;
  return cause.empty() ? camera : camera + ": " + cause;
}

void CCaptureDevice::SetDeviceInfo(const std::any& /*data*/) {}

bool CCaptureDevice::Open(ICaptureUi* /*parent*/) {
  ready_ = false;
  return false;
}

int CCaptureDevice::Enumerate(std::vector<DeviceListItem>& /*list*/) { return -1; }

bool CCaptureDevice::Start(ICaptureUi* /*parent*/) { return false; }

GrabOutcome CCaptureDevice::Grab(const BgrView& /*frame*/) { return kGrabFault; }

bool CCaptureDevice::Stop() { return true; }

bool CCaptureDevice::Load() { return true; }

bool CCaptureDevice::Save() { return true; }

bool CCaptureDevice::SourceDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::FormatDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::RefreshFormat(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::CanStart(const ICaptureUi* parent) const {
  return !started_ && parent != nullptr && width_ > 0 && height_ > 0;
}

bool CCaptureDevice::FrameFits(const BgrView& frame) const {
  return !frame.Empty() && width_ > 0 && height_ > 0 && frame.width >= width_ &&
         frame.height >= height_ && std::int64_t{frame.stride} >= std::int64_t{frame.width} * 3;
}

}  // namespace korvan
