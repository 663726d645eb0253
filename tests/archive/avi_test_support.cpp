/*
 * Runs ffprobe on an AVI file through a shell pipe and reads its key=value output lines into a
 * ProbeResult. ran is true only when ffprobe exits with status zero. Keys that never appear leave
 * their defaults, and an nb_read_frames of "N/A" leaves frames at -1.
 */
#include "archive/avi_test_support.h"

#include <cstdio>
#include <sstream>

namespace korvan::test {

ProbeResult ProbeAvi(const std::string& path) {
  ProbeResult result;
  // stderr is merged into the pipe, so ffprobe's error messages end up in output, where the tests
  // print them on failure.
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
  // Lines without '=' are skipped; for each line of the others, the text before the first '=' is
  // the key and the rest is the value.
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
