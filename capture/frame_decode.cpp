#include "capture/frame_decode.h"

#include <algorithm>
#include <cstring>

namespace korvan {

bool DecodePictureIntoFrame(std::span<const std::uint8_t> jpeg, const FrameBuffer& frame,
                            int width, int height, BgrPicture& scratch, std::string* error) {
  if (!FrameBufferFits(frame, width, height)) {
    if (error != nullptr) *error = "the frame buffer does not hold the frame";
    return false;
  }
  JpegHeader header;
  if (!ReadJpegHeader(jpeg, header, error)) return false;
  if (header.width == width && header.height == height) {
    return DecodeJpegInto(jpeg, frame.pixels, width, height, frame.stride, error);
  }
  if (!DecodeJpeg(jpeg, scratch, error)) return false;
  const int rows = std::min(scratch.height, height);
  const auto rowBytes = static_cast<std::size_t>(std::min(scratch.width, width)) * 3;
  for (int y = 0; y < rows; ++y) {
    std::memcpy(frame.pixels + static_cast<std::size_t>(y) * frame.stride, scratch.Row(y),
                rowBytes);
  }
  return true;
}

}  // namespace korvan
