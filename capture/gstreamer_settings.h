#pragma once
// Settings of the pipeline source, kept in the "Capture" section: which source feeds the pipeline
// (a camera of the device list, an address or a pipeline description) and the camera format.
#include <cstdint>
#include <string>

#include "capture/gstreamer_format.h"

namespace korvan {

enum class GStreamerSourceKind : std::uint32_t {
  kDevice = 0,    // a camera found by the device monitor, by its stable id
  kUrl = 1,       // rtsp://, http:// (MJPEG), file:// ...
  kPipeline = 2,  // a pipeline description ending in the video it delivers
};

// Longest address and pipeline description kept.
inline constexpr std::size_t kMaxSourceText = 2047;

struct GStreamerSettings {
  GStreamerSourceKind kind = GStreamerSourceKind::kDevice;  // "DSSource"
  std::string deviceId;                // "DSDevice": device path, or the name without one
  std::uint32_t deviceIndex = 0;       // "DSSelectedDevice": position in the device list
  std::string url;                     // "DSUrl", without its password
  std::string password;                // "DSPassword", stored encrypted
  std::string pipeline;                // "DSPipeline"
  bool formatChosen = false;           // "DSProperties" is present and valid
  GStreamerFormat format;              // "DSProperties"

  // The address with its password, as the pipeline opens it.
  std::string FullUrl() const;

  bool operator==(const GStreamerSettings&) const = default;
};

// Reads the values present; the others keep what `settings` holds. The format of a camera is
// read only with a device id or index beside it. An address stored with a password in it is split.
// False when the settings section cannot be reached.
bool LoadGStreamerSettings(GStreamerSettings& settings);
// Writes every value (the format only when chosen); false when any could not be written.
bool SaveGStreamerSettings(const GStreamerSettings& settings);

}  // namespace korvan
