#pragma once
// Settings of the video capture device, kept in the "Capture" section. The camera is found
// again by its identity (its name and the port it is plugged into) before its node number, as
// node numbers follow the order in which cameras were plugged in.
#include <cstdint>
#include <map>
#include <string>

#include "capture/v4l2_options.h"

namespace korvan {

// Device nodes /dev/video0 ... /dev/video63 are looked at.
inline constexpr int kV4l2MaxNodes = 64;

struct V4l2Settings {
  int driverIndex = 0;      // "VfWSelectedDevice": N of /dev/videoN
  std::string deviceId;     // "V4L2Device": name and bus of the camera; empty: by number only
  std::uint32_t fourcc = 0;  // "V4L2PixelFormat"; 0: the first format the station reads
  int width = 0;             // "V4L2Width", "V4L2Height"; 0 x 0: the camera's current size
  int height = 0;
  std::uint32_t intervalNumerator = 0;    // "V4L2IntervalNum", "V4L2IntervalDen"; 0 / 0: the
  std::uint32_t intervalDenominator = 0;  // camera's own rate
  std::map<std::uint32_t, std::int32_t> controls;  // "V4L2Controls": control id to value

  V4l2FormatChoice Format() const {
    return {fourcc, width, height, {intervalNumerator, intervalDenominator}};
  }
  void SetFormat(const V4l2FormatChoice& choice) {
    fourcc = choice.fourcc;
    width = choice.width;
    height = choice.height;
    intervalNumerator = choice.interval.numerator;
    intervalDenominator = choice.interval.denominator;
  }
  bool operator==(const V4l2Settings&) const = default;
};

// "/dev/videoN".
std::string V4l2NodePath(int index);
// The identity of a camera by its driver's card name and bus.
std::string V4l2DeviceId(const std::string& card, const std::string& busInfo);

// "id=value" pairs separated by ";". A pair that does not read as two numbers is skipped.
std::string FormatV4l2Controls(const std::map<std::uint32_t, std::int32_t>& controls);
std::map<std::uint32_t, std::int32_t> ParseV4l2Controls(const std::string& text);

// Reads the values that are present and usable; the others keep what `settings` holds. False
// when the settings section cannot be reached.
bool LoadV4l2Settings(V4l2Settings& settings);
bool SaveV4l2Settings(const V4l2Settings& settings);

}  // namespace korvan
