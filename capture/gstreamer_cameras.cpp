/*
 * Lists the video sources that GStreamer's device monitor finds, lists the formats one of them
 * offers, and makes a source element for one. All three go through ForEachCamera, which starts a
 * monitor filtered to "Video/Source", hands each device to a visitor and then releases the list
 * and the monitor. A camera is matched by CameraId: the first device-node path its properties
 * give, or else its display name. So ListCameraFormats and CreateCameraElement stop at the first
 * device whose id equals the one asked for.
 */
#include "capture/gstreamer_cameras.h"

#include <algorithm>

#include "capture/gstreamer_gst.h"
#include "capture/gstreamer_pipeline.h"

namespace korvan {
namespace {

// The providers' names for a device node; the first one present is the camera's id.
constexpr const char* kPathProperties[] = {"device.path", "api.v4l2.path", "object.path"};

// The properties are tried in kPathProperties order. A device with none of them, or with no
// properties at all, falls back to its display name, and to an empty string when that is absent
// too.
std::string CameraId(GstDevice* device) {
  if (GstStructure* props = gst_device_get_properties(device)) {
    std::string id;
    for (const char* name : kPathProperties) {
      if (const gchar* path = gst_structure_get_string(props, name)) {
        id = path;
        break;
      }
    }
    // The properties structure is freed whether or not a path was found in it.
    gst_structure_free(props);
    if (!id.empty()) return id;
  }
  gchar* name = gst_device_get_display_name(device);
  std::string id = name != nullptr ? name : "";
  g_free(name);
  return id;
}

// Calls `visit` with every video source device until it returns true.
template <typename Visit>
void ForEachCamera(Visit visit) {
  // Without a usable GStreamer, visit is never called, so both listings come back empty and
  // CreateCameraElement returns nullptr.
  if (!EnsureGStreamer()) return;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
  if (gst_device_monitor_start(monitor)) {
    GList* devices = gst_device_monitor_get_devices(monitor);
    bool done = false;
    for (GList* item = devices; item != nullptr && !done; item = item->next) {
      done = visit(GST_DEVICE(item->data));
    }
    // Each device is released only after all visits, so a device handed to visit must not be kept
    // beyond the call.
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
  }
  gst_object_unref(monitor);
}

// Adds the format of one caps structure for every fixed rate it lists (the highest of a range).
void AddFormats(const GstStructure* s, std::vector<GStreamerFormat>& formats) {
  int width = 0;
  int height = 0;
  // A structure without a fixed integer width and height, such as a size range, adds nothing.
  if (!gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) return;
  const std::string media = gst_structure_get_name(s);
  const gchar* raw = gst_structure_get_string(s, "format");
  const std::string rawFormat = raw != nullptr ? raw : "";
  std::vector<std::pair<int, int>> rates;
  const GValue* rate = gst_structure_get_value(s, "framerate");
  if (rate != nullptr && GST_VALUE_HOLDS_FRACTION(rate)) {
    rates.emplace_back(gst_value_get_fraction_numerator(rate), gst_value_get_fraction_denominator(rate));
  } else if (rate != nullptr && GST_VALUE_HOLDS_LIST(rate)) {
    for (guint i = 0; i < gst_value_list_get_size(rate); ++i) {
      const GValue* entry = gst_value_list_get_value(rate, i);
      if (GST_VALUE_HOLDS_FRACTION(entry)) {
        rates.emplace_back(gst_value_get_fraction_numerator(entry), gst_value_get_fraction_denominator(entry));
      }
    }
  } else if (rate != nullptr && GST_VALUE_HOLDS_FRACTION_RANGE(rate)) {
    const GValue* high = gst_value_get_fraction_range_max(rate);
    rates.emplace_back(gst_value_get_fraction_numerator(high), gst_value_get_fraction_denominator(high));
  }
  // With no framerate field, or one of another type, a single format of unknown rate (0/1) is
  // still added. For example, a list {30/1, 15/1} gives two formats that differ only in frame
  // time.
  if (rates.empty()) rates.emplace_back(0, 1);
  for (const auto& [numerator, denominator] : rates) {
    const GStreamerFormat format = FormatFromCaps(media, rawFormat, width, height, numerator, denominator);
    // Formats compare field by field, so the same size and rate offered by two structures is kept
    // once.
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
  }
}

}  // namespace

std::vector<GStreamerCamera> ListGStreamerCameras() {
  std::vector<GStreamerCamera> cameras;
  ForEachCamera([&](GstDevice* device) {
    gchar* name = gst_device_get_display_name(device);
    cameras.push_back({CameraId(device), name != nullptr ? name : ""});
    g_free(name);
    // Returning false keeps the walk going, so every device is listed.
    return false;
  });
  return cameras;
}

std::vector<GStreamerFormat> ListCameraFormats(const std::string& id) {
  std::vector<GStreamerFormat> formats;
  ForEachCamera([&](GstDevice* device) {
    if (CameraId(device) != id) return false;
    if (GstCaps* caps = gst_device_get_caps(device)) {
      for (guint i = 0; i < gst_caps_get_size(caps); ++i) AddFormats(gst_caps_get_structure(caps, i), formats);
      gst_caps_unref(caps);
    }
    // Returning true ends the walk at the first device with this id, even when that device gives
    // no caps.
    return true;
  });
  return formats;
}

GstElement* CreateCameraElement(const std::string& id) {
  GstElement* element = nullptr;
  ForEachCamera([&](GstDevice* device) {
    if (CameraId(device) != id) return false;
    element = gst_device_create_element(device, nullptr);
    return true;
  });
  return element;
}

}  // namespace korvan
