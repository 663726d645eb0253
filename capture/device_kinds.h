#pragma once
// The kinds of capture device and their "DeviceType" numbers. A new kind of source is added by
// one entry in the table of built-in kinds (device_kinds.cpp).
#include <memory>
#include <span>

#include "capture/capture_device.h"

namespace korvan {

enum DeviceType : int {
  kDeviceTypeNone = 0,        // the base device: nothing to capture
  kDeviceTypeV4l2 = 1,        // video capture driver
  kDeviceTypeGStreamer = 5,   // video capture pipeline
  kDeviceTypeFtpImage = 10,   // picture fetched by FTP
  kDeviceTypeFileImage = 11,  // picture file
};

struct DeviceKind {
  int type;
  std::unique_ptr<CCaptureDevice> (*create)();
};

// The kinds this station is built with, in the order their devices appear in the selection list.
std::span<const DeviceKind> BuiltInDeviceKinds();

// A new device of `type` with no settings loaded: the base device for type 0, a device of one of
// `kinds`, or nullptr for any other type.
std::unique_ptr<CCaptureDevice> CreateCaptureDevice(std::span<const DeviceKind> kinds, int type);

}  // namespace korvan
