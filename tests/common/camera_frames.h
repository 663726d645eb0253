#pragma once
// Camera frames for tests that paint their scenes as blue-green-red pictures: the frame a
// picture source would hand over for that picture.
#include <algorithm>
#include <memory>

#include "image/camera_frame.h"
#include "image/frame_image.h"

namespace korvan::test {

inline std::shared_ptr<const CCameraFrame> FrameOf(const CFrameImage& picture, std::uint64_t sequence = 1) {
  auto frame = std::make_shared<CCameraFrame>();
  if (!frame->Allocate(PixelFormat::kBgr24, picture.Width(), picture.Height())) return nullptr;
  const BgrView pixels = frame->BgrPixels();
  for (int y = 0; y < picture.Height(); ++y) {
    std::copy_n(picture.Row(y), static_cast<std::size_t>(picture.Width()) * 3, pixels.Row(y));
  }
  frame->SetSequence(sequence);
  return frame;
}

}  // namespace korvan::test
