/*
 * Allocates the grey picture: its storage is released and its size zeroed first, so a refused size
 * or a failed allocation leaves an empty image.
 */
#include "image/grey_image.h"

#include <new>

#include "image/frame_image.h"

namespace korvan {

bool CGreyImage::Allocate(int width, int height) {
  std::vector<std::uint8_t>().swap(pixels_);
  width_ = height_ = 0;
  if (!PictureSizeUsable(width, height)) return false;
  try {
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  width_ = width;
  height_ = height;
  return true;
}

}  // namespace korvan
