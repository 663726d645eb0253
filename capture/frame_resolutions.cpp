/*
 * Picks the preset entry for a width, formats entries for the list, and checks a frame size
 * against the JPEG layer's side and pixel caps.
 */
#include "capture/frame_resolutions.h"

#include <cstdint>

#include "platform/jpeg_codec.h"

namespace korvan {

int ResolutionEntryForWidth(int width) {
  int entry = 0;
  for (std::size_t i = 0; i < kFrameResolutions.size(); ++i) {
    // There is no break, so a later entry of the same width wins.
    if (kFrameResolutions[i].width == width) entry = static_cast<int>(i);
  }
  return entry;
}

std::string ResolutionText(const FrameResolution& resolution) {
  return std::to_string(resolution.width) + " x " + std::to_string(resolution.height);
}

bool IsUsableFrameSize(int width, int height) {
  return width > 0 && height > 0 && width <= kJpegMaxSide && height <= kJpegMaxSide &&
         std::int64_t{width} * height <= kJpegMaxPixels;
}

}  // namespace korvan
