#pragma once
// Decoding a JPEG picture into the capture buffer, shared by the picture sources.
#include <cstdint>
#include <span>
#include <string>

#include "capture/capture_device.h"
#include "platform/jpeg_codec.h"

namespace korvan {

// Decodes `jpeg` into a frame of `width` x `height` pixels held in `frame`. A picture of exactly
// the frame's size is decoded in place. Any other size is decoded into `scratch` (kept by the
// caller between frames so its storage is reused) and its top-left part is copied: a larger
// picture is cropped, a smaller one replaces the top-left part and the rest of the frame keeps
// what it held. A truncated or damaged picture fails; it never counts as a frame.
bool DecodePictureIntoFrame(std::span<const std::uint8_t> jpeg, const FrameBuffer& frame,
                            int width, int height, BgrPicture& scratch,
                            std::string* error = nullptr);

}  // namespace korvan
