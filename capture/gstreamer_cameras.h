#pragma once
// The cameras GStreamer's device monitor finds ("Video/Source") and the formats each offers.
#include <string>
#include <vector>

#include "capture/gstreamer_format.h"

namespace korvan {

struct GStreamerCamera {
  std::string id;    // stable: the device path when the provider states one, else its name
  std::string name;  // shown in the device list
};

// Every camera present now, in the monitor's order.
std::vector<GStreamerCamera> ListGStreamerCameras();

// The formats the camera `id` offers with fixed sizes; empty when it is not present.
std::vector<GStreamerFormat> ListCameraFormats(const std::string& id);

}  // namespace korvan
