#pragma once
// Pictures and outside checks shared by the video log tests.
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "image/frame_image.h"

namespace korvan::test {

// A picture whose every pixel tells its position and `seed`, so frames can be told apart.
inline void PaintFrame(CFrameImage& image, int width, int height, int seed) {
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.Row(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(x * 7 + seed * 40);
      row[3 * x + 1] = static_cast<std::uint8_t>(y * 5 + seed * 20);
      row[3 * x + 2] = static_cast<std::uint8_t>(seed * 60 + (x + y) / 4);
    }
  }
}

struct ProbeResult {
  bool ran = false;
  int frames = -1;
  int width = 0;
  int height = 0;
  std::string rate;  // "5/1"
  std::string output;
};

// What ffprobe makes of the first video stream of `path`, every frame decoded and counted.
inline ProbeResult ProbeAvi(const std::string& path) {
  ProbeResult result;
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 "
      "-show_entries stream=width,height,r_frame_rate,nb_read_frames -of default=noprint_wrappers=1 '" +
      path + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
  result.ran = ::pclose(pipe) == 0;
  std::istringstream lines(result.output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "width") result.width = std::stoi(value);
    if (key == "height") result.height = std::stoi(value);
    if (key == "r_frame_rate") result.rate = value;
    if (key == "nb_read_frames" && value != "N/A") result.frames = std::stoi(value);
  }
  return result;
}


}  // namespace korvan::test
