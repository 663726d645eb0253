#pragma once
// Decoding a JPEG picture into the frame a picture source hands over.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bgr_view.h"
#include "image/frame_image.h"

namespace korvan {

// Decodes `jpeg` into `frame`. A picture of exactly the frame's size is decoded in place. Any
// other size is decoded into `scratch` (kept by the caller between frames so its storage is
// reused) and its top-left part is copied: a larger picture is cropped, a smaller one replaces
// the top-left part and the rest of the frame keeps what it held. A truncated or damaged picture
// fails; it never counts as a frame.
bool DecodePictureIntoFrame(std::span<const std::uint8_t> jpeg, const BgrView& frame,
                            CFrameImage& scratch, std::string* error = nullptr);

}  // namespace korvan

namespace korvan {

// The picture bytes and the decoding scratch of a source are kept between pictures so that their
// storage is reused, but not after an unusually large picture: one large file must not hold that
// memory for the rest of the run. Frees `bytes` above kKeptPictureBytes of storage and `scratch`
// above kKeptScratchBytes.
inline constexpr std::size_t kKeptPictureBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kKeptScratchBytes = 32 * 1024 * 1024;
void ReleaseLargePictureBuffers(std::vector<std::uint8_t>& bytes, CFrameImage& scratch);

}  // namespace korvan
