/*
 * Formats a frame interval as frames-per-second text for the dialogs.
 */
#include "capture/v4l2_options.h"

#include <cstdio>

namespace korvan {

std::string FrameRateText(const FrameInterval& interval) {
  if (!interval.IsSet()) return {};
  char text[32];
  // The interval is seconds per frame, so the rate inverts it: 2/15 gives 7.5.
  const double rate = static_cast<double>(interval.denominator) / interval.numerator;
  std::snprintf(text, sizeof text, "%g fps", rate);
  return text;
}

}  // namespace korvan
