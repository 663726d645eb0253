// The JPEG layer: the header checks, then the decode into a frame for what they let through.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> jpeg(data, size);
  korvan::JpegHeader header;
  std::string error;
  if (!korvan::ReadJpegHeader(jpeg, header, &error)) return 0;
  korvan::CFrameImage image;
  korvan::DecodeJpeg(jpeg, image, &error);
  return 0;
}
