/*
 * Default behaviour of the base device: it opens nothing, lists no devices, refuses to start and
 * reports each grab as a fault, while Stop, Load, Save and the dialog calls report success without
 * acting. The two protected helpers hold the checks that derived kinds reuse before starting and
 * before writing a frame.
 */
#include "capture/capture_device.h"

namespace korvan {

// Gives "camera: cause", the cause alone when no camera is named, or the camera alone when the
// cause is empty; both empty yields an empty string.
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

GrabOutcome CCaptureDevice::Grab(CCameraFrame& /*frame*/) { return kGrabFault; }

bool CCaptureDevice::Stop() { return true; }

bool CCaptureDevice::Load() { return true; }

bool CCaptureDevice::Save() { return true; }

bool CCaptureDevice::SourceDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::FormatDialog(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::RefreshFormat(ICaptureUi* /*parent*/) { return true; }

bool CCaptureDevice::CanStart(const ICaptureUi* parent) const {
  return !started_ && parent != nullptr && width_ > 0 && height_ > 0;
}

bool CCaptureDevice::PrepareFrame(CCameraFrame& frame, PixelFormat format) const {
  return width_ > 0 && height_ > 0 && frame.Allocate(format, width_, height_);
}

}  // namespace korvan
