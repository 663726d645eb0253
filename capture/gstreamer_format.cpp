/*
 * Converts the nine-number camera format to and from the pipe-separated text it is stored as and
 * to and from GStreamer caps. FormatFromCaps builds a format from what a camera offers, deriving
 * image size, frame time and bit rate from size and rate. FormatToCaps turns a chosen format back
 * into caps: it maps the compression FOURCC to a media type, and RateText turns the 100 ns frame
 * time into a rate fraction. DescribeFormat renders the same fields for the format dialog.
 */
#include "capture/gstreamer_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace korvan {
namespace {

// Frame times count in these units, so 30 fps is a frame time of 10'000'000 / 30 = 333333.
constexpr std::uint64_t kTimeUnitsPerSecond = 10'000'000;

// Compressed media a camera may deliver, by FOURCC.
struct CompressedMedia {
  const char* fourcc;
  const char* mediaType;
};
// FormatToCaps and FormatFromCaps both search this table. A compressed type missing here becomes a
// raw format name in one direction and compression 0 in the other.
constexpr CompressedMedia kCompressed[] = {
    {"MJPG", "image/jpeg"},
    {"H264", "video/x-h264"},
    {"HEVC", "video/x-h265"},
};

// Bits per pixel of the raw formats cameras commonly deliver; others count as 16.
std::uint32_t RawBitCount(std::string_view format) {
  if (format == "BGR" || format == "RGB") return 24;
  if (format == "BGRx" || format == "RGBx" || format == "BGRA" || format == "RGBA") return 32;
  if (format == "I420" || format == "YV12" || format == "NV12" || format == "NV21") return 12;
  if (format == "GRAY8") return 8;
  // Packed 4:2:2 formats such as YUY2 land here.
  return 16;
}

// The rate as caps write it. Cameras state whole rates (30/1) or NTSC ones (30000/1001); a
// frame time rounded to 100 ns is brought back to them, or a camera would refuse the caps.
std::string RateText(std::uint64_t frameTime) {
  // Example: 30000/1001 is stored as frame time 333666, giving a rate of 29.97009. That is 0.03
  // from 30, over the 0.0001 x 30 tolerance, so the NTSC test follows: round(29.97009 x 1.001) =
  // 30, and 30 / 1.001 lies within tolerance, so the result is "30000/1001".
  const double rate = static_cast<double>(kTimeUnitsPerSecond) / static_cast<double>(frameTime);
  const double whole = std::round(rate);
  if (whole >= 1 && std::fabs(rate - whole) < 0.0001 * whole) {
    return std::to_string(static_cast<long long>(whole)) + "/1";
  }
  const double ntsc = std::round(rate * 1.001);
  if (ntsc >= 1 && std::fabs(rate - ntsc / 1.001) < 0.0001 * ntsc) {
    return std::to_string(static_cast<long long>(ntsc) * 1000) + "/1001";
  }
  // A rate that fits neither case is written exactly, reduced by the gcd: frame time 3000000 gives
  // 10000000/3000000 = 10/3.
  const std::uint64_t divisor = std::gcd(kTimeUnitsPerSecond, frameTime);
  return std::to_string(kTimeUnitsPerSecond / divisor) + "/" + std::to_string(frameTime / divisor);
}

}  // namespace

std::string FormatToText(const GStreamerFormat& f) {
  char text[160];
  // Every field is printed as a signed int, so a value of 2^31 or more appears negative;
  // FormatFromText casts it back to the same bits.
  std::snprintf(text, sizeof text, "%d|%d|%d|%d|%d|%d|%d|%d|%d", static_cast<int>(f.sampleSize),
                static_cast<int>(f.frameTimeLow), static_cast<int>(f.frameTimeHigh),
                static_cast<int>(f.bitRate), static_cast<int>(f.bitCount), static_cast<int>(f.compression),
                static_cast<int>(f.imageSize), static_cast<int>(f.width), static_cast<int>(f.height));
  return text;
}

std::optional<GStreamerFormat> FormatFromText(std::string_view text) {
  std::int32_t numbers[9];
  const char* next = text.data();
  const char* const end = text.data() + text.size();
  // Each number after the first must follow exactly one '|'. A leading '+', spaces or an empty
  // field make from_chars fail.
  for (int i = 0; i < 9; ++i) {
    if (i > 0) {
      if (next == end || *next != '|') return std::nullopt;
      ++next;
    }
    const auto [stop, error] = std::from_chars(next, end, numbers[i]);
    if (error != std::errc{}) return std::nullopt;
    next = stop;
  }
  // Text after the ninth number is refused too, so a trailing '|' fails.
  if (next != end) return std::nullopt;
  GStreamerFormat f;
  f.sampleSize = static_cast<std::uint32_t>(numbers[0]);
  f.frameTimeLow = static_cast<std::uint32_t>(numbers[1]);
  f.frameTimeHigh = static_cast<std::uint32_t>(numbers[2]);
  f.bitRate = static_cast<std::uint32_t>(numbers[3]);
  f.bitCount = static_cast<std::uint32_t>(numbers[4]);
  f.compression = static_cast<std::uint32_t>(numbers[5]);
  f.imageSize = static_cast<std::uint32_t>(numbers[6]);
  f.width = numbers[7];
  f.height = numbers[8];
  return f;
}

std::string FormatToCaps(const GStreamerFormat& f) {
  std::string caps;
  // Compression 0 means raw RGB. A bit count of 24 asks for BGR, 32 asks for BGRx, and any other
  // count leaves the raw format open.
  if (f.compression == 0) {
    caps = "video/x-raw";
    if (f.bitCount == 24) caps += ",format=BGR";
    if (f.bitCount == 32) caps += ",format=BGRx";
  } else {
    const std::string fourcc = FourccText(f.compression);
    caps.clear();
    for (const CompressedMedia& media : kCompressed) {
      if (fourcc == media.fourcc) caps = media.mediaType;
    }
    // A FOURCC not in kCompressed is taken as a raw format name, with the trailing spaces of a
    // short code removed.
    if (caps.empty()) {
      // Raw formats are named by their FOURCC, except the two names older drivers use.
      std::string name = fourcc == "YUY2" || fourcc == "YUYV" ? "YUY2" : fourcc;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      caps = "video/x-raw,format=" + name;
    }
  }
  // Size and rate are added only when known, leaving the camera free in them. MJPG 640 x 480 at
  // frame time 333333 gives "image/jpeg,width=640,height=480,framerate=30/1".
  if (f.width > 0 && f.height > 0) {
    caps += ",width=" + std::to_string(f.width) + ",height=" + std::to_string(f.height);
  }
  if (f.FrameTime() > 0) caps += ",framerate=" + RateText(f.FrameTime());
  return caps;
}

GStreamerFormat FormatFromCaps(std::string_view mediaType, std::string_view rawFormat, int width,
                               int height, int rateNumerator, int rateDenominator) {
  GStreamerFormat f;
  f.width = width;
  f.height = height;
  if (mediaType == "video/x-raw") {
    f.bitCount = RawBitCount(rawFormat);
    // Only BGR is stored as compression 0, matching FormatToCaps's 24-bit case; every other raw
    // format keeps the FOURCC of its name.
    f.compression = rawFormat == "BGR" ? 0 : MakeFourcc(rawFormat);
  } else {
    // Compressed media count 24 bits per pixel for the sizes derived below; an unknown media type
    // keeps compression 0.
    f.bitCount = 24;
    for (const CompressedMedia& media : kCompressed) {
      if (mediaType == media.mediaType) f.compression = MakeFourcc(media.fourcc);
    }
  }
  // Negative sizes count as zero, and the product is taken in 64 bits before narrowing. Example:
  // 640 x 480 MJPG at 24 bits gives 921600 bytes.
  const auto pixels = static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
  f.imageSize = static_cast<std::uint32_t>(pixels * f.bitCount / 8);
  f.sampleSize = f.imageSize;
  // A rate with a non-positive part, such as 0/1, leaves frame time and bit rate at 0. For
  // 30000/1001, frame time is 10^7 x 1001 / 30000 = 333666 (truncated). The bit rate is 921600 x 8
  // x 30000 / 1001, about 220963036, capped at 2^32 - 1.
  if (rateNumerator > 0 && rateDenominator > 0) {
    const std::uint64_t frameTime = kTimeUnitsPerSecond * static_cast<std::uint64_t>(rateDenominator) /
                                    static_cast<std::uint64_t>(rateNumerator);
    f.frameTimeLow = static_cast<std::uint32_t>(frameTime);
    f.frameTimeHigh = static_cast<std::uint32_t>(frameTime >> 32);
    f.bitRate = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        std::uint64_t{f.imageSize} * 8 * static_cast<std::uint64_t>(rateNumerator) /
            static_cast<std::uint64_t>(rateDenominator),
        0xFFFFFFFFu));
  }
  return f;
}

std::string DescribeFormat(const GStreamerFormat& f) {
  // Uncompressed formats read "RGB 24" or similar. The rate is rounded to two decimals, so frame
  // time 333666 reads ", 29.97 fps".
  std::string text = f.compression == 0 ? "RGB " + std::to_string(f.bitCount) : FourccText(f.compression);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (f.width > 0 && f.height > 0) text += " " + std::to_string(f.width) + " x " + std::to_string(f.height);
  if (f.FrameTime() > 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, ", %g fps",
                  std::round(static_cast<double>(kTimeUnitsPerSecond) / static_cast<double>(f.FrameTime()) * 100) / 100);
    text += rate;
  }
  return text;
}

}  // namespace korvan
