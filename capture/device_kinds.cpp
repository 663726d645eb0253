/*
 * Maps each stored "DeviceType" number to a function that builds a new, unconfigured device of
 * that kind. A fixed table holds the built-in kinds in selection-list order. CreateCaptureDevice
 * searches whatever span it is given, so a caller may pass another table instead of the built-in
 * one.
 */
#include "capture/device_kinds.h"

#include <array>

#include "capture/file_image_device.h"
#include "capture/v4l2_device.h"
#include "capture/ftp_image_device.h"
#include "capture/gstreamer_device.h"

namespace korvan {
namespace {

template <typename Device>
std::unique_ptr<CCaptureDevice> Make() {
  return std::make_unique<Device>();
}

// List order: capture drivers, capture pipelines, FTP picture, picture file.
constexpr std::array kBuiltInKinds{
    DeviceKind{kDeviceTypeV4l2, &Make<CV4l2Device>},
    DeviceKind{kDeviceTypeGStreamer, &Make<CGStreamerDevice>},
    DeviceKind{kDeviceTypeFtpImage, &Make<CFtpImageDevice>},
    DeviceKind{kDeviceTypeFileImage, &Make<CFileImageDevice>},
};

}  // namespace

std::span<const DeviceKind> BuiltInDeviceKinds() { return kBuiltInKinds; }

std::unique_ptr<CCaptureDevice> CreateCaptureDevice(std::span<const DeviceKind> kinds, int type) {
  // Type 0 needs no table entry: it yields the plain base device even when `kinds` is empty.
  if (type == kDeviceTypeNone) return std::make_unique<CCaptureDevice>();
  for (const DeviceKind& kind : kinds) {
    // The first entry with a matching type wins, so a duplicated type number is built by its
    // earlier entry.
    if (kind.type == type) return kind.create();
  }
  return nullptr;
}

}  // namespace korvan
