#pragma once
// Helpers of the JPEG archive tests: a fixed time zone and station directory, wall times given
// in UTC, solid-coloured frames and a look into the JPEG files written.
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archive/alarm_file_names.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "platform/file_bytes.h"
#include "platform/jpeg_codec.h"
#include "support/korvan_app.h"

namespace korvan::test {

// The process's local time zone for the lifetime of the object, e.g. "UTC0" or "KVT-1" (one
// hour east of UTC, no summer time).
class CScopedTimeZone {
 public:
  explicit CScopedTimeZone(const char* tz) : env_(std::in_place, "TZ", std::string(tz)) {
    tzset();
  }
  ~CScopedTimeZone() {
    env_.reset();
    tzset();
  }

 private:
  std::optional<CScopedEnv> env_;
};

// The station directory and camera number of App() for the lifetime of the object.
class CScopedStation {
 public:
  CScopedStation(std::string appDir, int cameraIndex)
      : savedDir_(App().appDir), savedCamera_(App().cameraIndex) {
    App().appDir = std::move(appDir);
    App().cameraIndex = cameraIndex;
  }
  ~CScopedStation() {
    App().appDir = savedDir_;
    App().cameraIndex = savedCamera_;
  }

 private:
  std::string savedDir_;
  int savedCamera_;
};

inline WallTime UtcTime(int year, unsigned month, unsigned day, int hour, int minute, int second,
                        int millisecond = 0) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
         hours{hour} + minutes{minute} + seconds{second} + milliseconds{millisecond};
}

struct Colour {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
};

inline void Paint(CFrameImage& frame, Colour colour) {
  for (int y = 0; y < frame.Height(); ++y) {
    std::uint8_t* px = frame.Row(y);
    for (int x = 0; x < frame.Width(); ++x, px += 3) {
      px[0] = colour.b;
      px[1] = colour.g;
      px[2] = colour.r;
    }
  }
}

inline bool Near(const std::uint8_t* pixel, Colour colour, int tolerance = 16) {
  auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
  return close(pixel[0], colour.b) && close(pixel[1], colour.g) && close(pixel[2], colour.r);
}

// File names (not paths) in `dir`, sorted.
inline std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the header of a JPEG file says about its encoding.
struct JpegFacts {
  bool readable = false;
  int width = 0;
  int height = 0;
  int subsampling = -1;  // TJSAMP_*
  bool baseline = false;  // a baseline frame header (SOF0) and no other kind
};

inline JpegFacts InspectJpeg(const std::vector<std::uint8_t>& data) {
  JpegFacts facts;
  tjhandle handle = tjInitDecompress();
  int colourspace = 0;
  facts.readable = tjDecompressHeader3(handle, data.data(), data.size(), &facts.width,
                                       &facts.height, &facts.subsampling, &colourspace) == 0;
  tjDestroy(handle);
  // Walk the marker segments up to the start of the scan.
  bool sof0 = false;
  bool otherSof = false;
  for (std::size_t i = 2; i + 4 <= data.size() && data[i] == 0xFF;) {
    const std::uint8_t marker = data[i + 1];
    if (marker == 0xDA) break;
    if (marker == 0xC0) sof0 = true;
    if (marker >= 0xC1 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      otherSof = true;
    }
    i += 2 + ((std::size_t{data[i + 2]} << 8) | data[i + 3]);
  }
  facts.baseline = sof0 && !otherSof;
  return facts;
}

inline JpegFacts InspectJpegFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  if (!ReadFileBytes(path, data, kJpegMaxFileBytes)) return {};
  return InspectJpeg(data);
}

}  // namespace korvan::test
