#include "capture/capture_device.h"

namespace korvan {

bool FrameBufferFits(const FrameBuffer& buffer, int width, int height) {
  if (buffer.pixels == nullptr || width <= 0 || height <= 0) return false;
  const std::int64_t row = std::int64_t{width} * 3;
  if (buffer.stride < row) return false;
  const std::int64_t needed = std::int64_t{buffer.stride} * (height - 1) + row;
  return static_cast<std::uint64_t>(needed) <= buffer.size;
}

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
