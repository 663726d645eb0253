#include "capture/capture_device.h"

namespace korvan {

void CCaptureDevice::SetDeviceInfo(const std::any& /*data*/) {}

bool CCaptureDevice::Open(ICaptureUi* /*parent*/) {
  ready_ = false;
  return false;
}

int CCaptureDevice::Enumerate(std::vector<DeviceListItem>& /*list*/) { return -1; }

bool CCaptureDevice::Start(const FrameBuffer& /*buffer*/, ICaptureUi* /*parent*/) { return false; }

GrabOutcome CCaptureDevice::Grab() { return kGrabFault; }

bool CCaptureDevice::Stop() { return true; }

bool CCaptureDevice::Load() { return true; }

bool CCaptureDevice::Save() { return true; }

bool CCaptureDevice::SourceDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::FormatDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::RefreshFormat(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::CanStart(const FrameBuffer& buffer, const ICaptureUi* parent) const {
  return !started_ && parent != nullptr && buffer.size != 0 &&
         FrameBufferFits(buffer, width_, height_);
}

}  // namespace korvan
