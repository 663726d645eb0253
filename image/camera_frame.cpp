/*
 * Lays out a camera picture's planes in one byte vector and converts any of its formats to
 * blue-green-red. Allocate derives each plane's offset and aligned stride from the format and
 * size, stores them, and resizes the storage only when the total byte count changes. PlaneCount,
 * PlaneRowBytes and PlaneRows apply the same format rules, so a caller can walk a plane's pixel
 * bytes without its padding. ConvertToBgr reaches each plane through PlaneData and Plane(i).stride
 * and hands the planes to the per-format converters; a kBgr24 frame is copied row by row.
 */
#include "image/camera_frame.h"

#include <algorithm>
#include <new>

#include "image/frame_image.h"
#include "image/yuv_to_bgr.h"

namespace korvan {
namespace {

// Adding the mask and then clearing the low bits rounds up to the next multiple: 27 bytes at
// alignment 4 gives (27 + 3) & ~3 = 28. This works only for a power of two, which Allocate checks
// first.
std::size_t Align(std::size_t bytes, int alignment) {
  const auto mask = static_cast<std::size_t>(alignment) - 1;
  return (bytes + mask) & ~mask;
}

// A power of two has a single bit set, so alignment & (alignment - 1) is zero. For example, 8 & 7
// = 0 passes and 6 & 5 = 4 is refused; zero and negative values fail the first test.
bool AlignmentUsable(int alignment) { return alignment > 0 && (alignment & (alignment - 1)) == 0; }

}  // namespace

int CCameraFrame::PlaneCount() const {
  switch (format_) {
    case PixelFormat::kI420:
    case PixelFormat::kI422:
      return 3;
    case PixelFormat::kNv12:
      return 2;
    case PixelFormat::kBgr24:
    case PixelFormat::kYuyv:
      return 1;
  }
  return 1;
}

std::size_t CCameraFrame::PlaneRowBytes(int index) const {
  // Rounded up, so an odd width keeps a chroma sample for its last pixel: width 5 gives 3. For
  // kYuyv that is 3 * 4 = 12 bytes, a full group for the last pixel.
  const auto halfWidth = static_cast<std::size_t>((width_ + 1) / 2);
  switch (format_) {
    case PixelFormat::kBgr24:
      return static_cast<std::size_t>(width_) * 3;
    case PixelFormat::kI420:
    case PixelFormat::kI422:
      return index == 0 ? static_cast<std::size_t>(width_) : halfWidth;
    case PixelFormat::kNv12:
      return index == 0 ? static_cast<std::size_t>(width_) : halfWidth * 2;
    case PixelFormat::kYuyv:
      return halfWidth * 4;
  }
  return 0;
}

int CCameraFrame::PlaneRows(int index) const {
  // Only the chroma planes of kI420 and kNv12 have half the rows, rounded up: height 5 gives 3.
  // kI422 chroma keeps the full height.
  return index == 0 || format_ == PixelFormat::kI422 ? height_ : (height_ + 1) / 2;
}

bool CCameraFrame::Allocate(PixelFormat format, int width, int height, int rowAlignment) {
  if (!PictureSizeUsable(width, height) || !AlignmentUsable(rowAlignment)) {
    Free();
    return false;
  }
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  const std::size_t halfWidth = (w + 1) / 2;
  const std::size_t halfHeight = (h + 1) / 2;
  std::array<FramePlane, 3> planes{};
  std::size_t total = 0;
  // Each plane begins where the one before it ends; its rows are padded to the alignment.
  const auto addPlane = [&](int index, std::size_t rowBytes, std::size_t rows) {
    const std::size_t stride = Align(rowBytes, rowAlignment);
    // Offsets accumulate. For example, kI420 at 8 by 6 with alignment 4 puts Y at 0 with stride 8
    // (48 bytes), U at 48 with stride 4 for 3 rows, and V at 60, for a total of 72.
    planes[static_cast<std::size_t>(index)] = FramePlane{total, static_cast<int>(stride)};
    total += stride * rows;
  };
  switch (format) {
    case PixelFormat::kBgr24:
      addPlane(0, w * 3, h);
      break;
    case PixelFormat::kI420:
      addPlane(0, w, h);
      addPlane(1, halfWidth, halfHeight);
      addPlane(2, halfWidth, halfHeight);
      break;
    case PixelFormat::kI422:
      addPlane(0, w, h);
      addPlane(1, halfWidth, h);
      addPlane(2, halfWidth, h);
      break;
    case PixelFormat::kNv12:
      addPlane(0, w, h);
      addPlane(1, halfWidth * 2, halfHeight);
      break;
    case PixelFormat::kYuyv:
      addPlane(0, halfWidth * 4, h);
      break;
  }
  try {
    // Swapping with an empty vector first returns the old capacity, and resize then zero-fills the
    // new bytes. When the total is unchanged, the old pixels stay as they are.
    if (total != bytes_.size()) {
      std::vector<std::uint8_t>().swap(bytes_);
      bytes_.resize(total);
    }
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  format_ = format;
  width_ = width;
  height_ = height;
  planes_ = planes;
  matrix_ = YuvMatrix::kStation;
  return true;
}

void CCameraFrame::Free() {
  std::vector<std::uint8_t>().swap(bytes_);
  format_ = PixelFormat::kBgr24;
  width_ = height_ = 0;
  planes_ = {};
  sequence_ = 0;
  matrix_ = YuvMatrix::kStation;
}

ConstBgrView CCameraFrame::BgrPixels() const {
  // An empty view for any format but kBgr24 or for an empty frame. The stride is the plane's
  // aligned one, not width * 3.
  if (format_ != PixelFormat::kBgr24 || Empty()) return {};
  return ConstBgrView{PlaneData(0), width_, height_, Plane(0).stride};
}

BgrView CCameraFrame::BgrPixels() {
  if (format_ != PixelFormat::kBgr24 || Empty()) return {};
  return BgrView{PlaneData(0), width_, height_, Plane(0).stride};
}

bool ConvertToBgr(const CCameraFrame& frame, CFrameImage& bgr) {
  if (frame.Empty()) return false;
  const int width = frame.Width();
  const int height = frame.Height();
  // The target is reallocated only when its size differs; otherwise its storage is reused.
  if ((bgr.Width() != width || bgr.Height() != height) && !bgr.Allocate(width, height)) return false;
  const BgrView out = bgr.View();
  switch (frame.Format()) {
    case PixelFormat::kBgr24: {
      const ConstBgrView in = frame.BgrPixels();
      const auto rowBytes = static_cast<std::size_t>(width) * 3;
      // The two strides can differ, since the frame may use a different alignment. Each row
      // therefore copies only its width * 3 pixel bytes, leaving the target's padding as it was.
      for (int y = 0; y < height; ++y) std::copy_n(in.Row(y), rowBytes, out.Row(y));
      break;
    }
    case PixelFormat::kI420:
      I420PlanesToBgr(frame.PlaneData(0), frame.Plane(0).stride, frame.PlaneData(1), frame.Plane(1).stride,
                      frame.PlaneData(2), frame.Plane(2).stride, width, height, out, frame.Matrix());
      break;
    case PixelFormat::kI422:
      I422PlanesToBgr(frame.PlaneData(0), frame.Plane(0).stride, frame.PlaneData(1), frame.Plane(1).stride,
                      frame.PlaneData(2), frame.Plane(2).stride, width, height, out, frame.Matrix());
      break;
    case PixelFormat::kNv12:
      Nv12PlanesToBgr(frame.PlaneData(0), frame.Plane(0).stride, frame.PlaneData(1), frame.Plane(1).stride, width,
                      height, out, frame.Matrix());
      break;
    case PixelFormat::kYuyv:
      YuyvRowsToBgr(frame.PlaneData(0), frame.Plane(0).stride, width, height, out, frame.Matrix());
      break;
  }
  return true;
}

}  // namespace korvan
