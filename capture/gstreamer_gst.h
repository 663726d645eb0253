#pragma once
// GStreamer-typed helpers shared by the pipeline source's own files; nothing else includes it.
#include <gst/gst.h>

#include <string>

namespace korvan {

// A new source element for the camera `id` (floating reference), or nullptr when absent.
GstElement* CreateCameraElement(const std::string& id);

}  // namespace korvan
