#pragma once
// What a video capture device offers its user, as its format and source dialogs show it: the
// picture formats with their sizes and rates, and the picture controls such as brightness.
#include <cstdint>
#include <string>
#include <vector>

#include "capture/fourcc.h"

namespace korvan {

// A frame time of numerator / denominator seconds; 0 / 0 leaves the camera's own rate.
struct FrameInterval {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 0;

  bool IsSet() const { return numerator > 0 && denominator > 0; }
  bool operator==(const FrameInterval&) const = default;
};

struct FrameSizeOption {
  int width = 0;
  int height = 0;
  std::vector<FrameInterval> intervals;  // empty: the camera chooses its rate itself
};

struct PixelFormatOption {
  std::uint32_t fourcc = 0;
  std::string description;  // as the driver names it
  std::vector<FrameSizeOption> sizes;
};

// The format a camera is asked for.
struct V4l2FormatChoice {
  std::uint32_t fourcc = 0;  // 0: the first format the station can read
  int width = 0;             // 0 x 0: the camera's current size
  int height = 0;
  FrameInterval interval;

  bool operator==(const V4l2FormatChoice&) const = default;
};

// One adjustable picture control, with its current value.
struct V4l2Control {
  std::uint32_t id = 0;
  std::string name;  // as the driver names it
  bool isSwitch = false;  // on or off rather than a range
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::int32_t step = 1;
  std::int32_t defaultValue = 0;
  std::int32_t value = 0;
};

// "1/30" as frames per second, "30 fps"; "7.5 fps" for 2/15.
std::string FrameRateText(const FrameInterval& interval);

}  // namespace korvan
