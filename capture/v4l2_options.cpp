#include "capture/v4l2_options.h"

#include <cstdio>

namespace korvan {

std::string FrameRateText(const FrameInterval& interval) {
  if (!interval.IsSet()) return {};
  char text[32];
  const double rate = static_cast<double>(interval.denominator) / interval.numerator;
  std::snprintf(text, sizeof text, "%g fps", rate);
  return text;
}

std::string FourccText(std::uint32_t fourcc) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return text;
}

}  // namespace korvan
