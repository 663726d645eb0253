// An AVI file handed to the player or to --replay: its headers, its index or its 'movi' walk,
// and every frame it claims.
#include <cstddef>
#include <cstdint>
#include <span>

#include "archive/avi_reader.h"
#include "image/frame_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  korvan::CAviReader reader;
  if (!reader.OpenMemory(std::span<const std::uint8_t>(data, size))) return 0;
  korvan::CFrameImage frame;
  // A damaged file may claim many frames; a few are enough to reach every decoding path.
  for (std::uint32_t i = 0; i < reader.FrameCount() && i < 8; ++i) reader.ReadFrame(i, frame);
  return 0;
}
