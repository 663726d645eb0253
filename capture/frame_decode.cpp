/*
 * Decodes a JPEG into the caller's BGR frame, in place when the sizes match and through a reused
 * scratch image otherwise, and trims oversized reused buffers.
 */
#include "capture/frame_decode.h"

#include <algorithm>
#include <cstring>

#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"

namespace korvan {

bool DecodePictureIntoFrame(std::span<const std::uint8_t> jpeg, const BgrView& frame,
                            CFrameImage& scratch, std::string* error) {
  // Checked in 64 bits so width * 3 cannot overflow; a stride narrower than one row of three-byte
  // pixels is refused before anything is written.
  if (frame.Empty() || std::int64_t{frame.stride} < std::int64_t{frame.width} * 3) {
    if (error != nullptr) *error = "the frame buffer does not hold the frame";
    return false;
  }
  JpegHeader header;
  if (!ReadJpegHeader(jpeg, header, error)) return false;
  if (header.width == frame.width && header.height == frame.height) {
    return DecodeJpegInto(jpeg, frame.pixels, frame.width, frame.height, frame.stride, error);
  }
  if (!DecodeJpeg(jpeg, scratch, error)) return false;
  const int rows = std::min(scratch.Height(), frame.height);
  // Only the overlap is copied: a 640 x 480 picture into a 320 x 240 frame copies 240 rows of 960
  // bytes.
  const auto rowBytes = static_cast<std::size_t>(std::min(scratch.Width(), frame.width)) * 3;
  for (int y = 0; y < rows; ++y) std::memcpy(frame.Row(y), scratch.Row(y), rowBytes);
  return true;
}

void ReleaseLargePictureBuffers(std::vector<std::uint8_t>& bytes, CFrameImage& scratch) {
  if (bytes.capacity() > kKeptPictureBytes) std::vector<std::uint8_t>().swap(bytes);
  if (static_cast<std::size_t>(scratch.Height()) * static_cast<std::size_t>(scratch.Stride()) > kKeptScratchBytes) {
    scratch.Free();
  }
}

}  // namespace korvan
