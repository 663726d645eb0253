#pragma once
// The camera format kept as "DSProperties": nine numbers in the layout of a video info header,
// and their meaning for a pipeline. The compression is a FOURCC ("MJPG", "YUY2", ...) or 0 for
// uncompressed RGB; the frame time is in 100 ns units, so the rate is 10^7 / frame time.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/fourcc.h"

namespace korvan {

struct GStreamerFormat {
  std::uint32_t sampleSize = 0;
  std::uint32_t frameTimeLow = 0;
  std::uint32_t frameTimeHigh = 0;
  std::uint32_t bitRate = 0;
  std::uint32_t bitCount = 0;
  std::uint32_t compression = 0;
  std::uint32_t imageSize = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  std::uint64_t FrameTime() const { return (std::uint64_t{frameTimeHigh} << 32) | frameTimeLow; }
  bool operator==(const GStreamerFormat&) const = default;
};

// "%d|%d|%d|%d|%d|%d|%d|%d|%d" in the order of the fields.
std::string FormatToText(const GStreamerFormat& format);
// The nine numbers of `text`; nullopt unless it holds exactly nine decimal numbers.
std::optional<GStreamerFormat> FormatFromText(std::string_view text);

// The caps a camera is asked for: media type, raw format, size and rate, each only when the
// format gives it.
std::string FormatToCaps(const GStreamerFormat& format);

// A format from what a camera offers: `mediaType` ("image/jpeg", "video/x-raw", ...), the raw
// format name (empty for compressed media), size and rate as a fraction (0/1 when unknown).
GStreamerFormat FormatFromCaps(std::string_view mediaType, std::string_view rawFormat, int width,
                               int height, int rateNumerator, int rateDenominator);

// "MJPG 640 x 480, 30 fps" for the format dialog.
std::string DescribeFormat(const GStreamerFormat& format);

}  // namespace korvan
