#pragma once
// A picture as the camera gave it: its pixel format, planes and strides, and the sequence number
// of the run that brought it. Once handed to the processing thread a frame is never changed, so
// it is shared (std::shared_ptr<const CCameraFrame>) by whoever wants it, and only converted to
// blue-green-red or encoded when someone asks (image/frame_cache.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/bgr_view.h"
#include "image/yuv_to_bgr.h"

namespace korvan {

class CFrameImage;

enum class PixelFormat {
  kBgr24,  // one plane, 3 bytes a pixel (the JPEG decoder's and test sources' frames)
  kI420,   // Y, then U and V at half width and height
  kNv12,   // Y, then interleaved UV at half width and height
  kYuyv,   // one plane, Y0 U Y1 V for each two pixels
  kI422,   // Y, then U and V at half width and full height (a camera's MJPEG, decoded)
};

struct FramePlane {
  std::size_t offset = 0;  // from the start of the frame's bytes
  int stride = 0;          // bytes from one row to the next
};

class CCameraFrame {
 public:
  // Lays out planes for the format and size with the given row alignment (bytes, a power of two)
  // and sizes the storage; false (and an empty frame) for an unusable size or alignment, or when
  // memory runs out. Storage of the same size is reused as it is, so a device that writes every
  // pixel of each frame pays for no clearing; new storage is zero-filled. The sequence is kept;
  // the colour formula goes back to the station's own.
  // With alignment 4 a kBgr24 frame has the rows of a CFrameImage.
  bool Allocate(PixelFormat format, int width, int height, int rowAlignment = 4);
  // Lets go of the storage (a large picture's memory is returned) and of the sequence.
  void Free();
  bool Empty() const { return bytes_.empty(); }

  PixelFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int PlaneCount() const;
  // The bytes of the pixels of one row of a plane (its padding left out), and its rows.
  std::size_t PlaneRowBytes(int index) const;
  int PlaneRows(int index) const;
  const FramePlane& Plane(int index) const { return planes_[static_cast<std::size_t>(index)]; }
  std::uint8_t* PlaneData(int index) { return bytes_.data() + Plane(index).offset; }
  const std::uint8_t* PlaneData(int index) const { return bytes_.data() + Plane(index).offset; }
  std::uint8_t* Bytes() { return bytes_.data(); }
  const std::uint8_t* Bytes() const { return bytes_.data(); }
  std::size_t ByteCount() const { return bytes_.size(); }

  // How a YUV frame's values become colours: the station's formula unless the source names its
  // own (a decoder's BT.601 or BT.709). Meaningless for kBgr24.
  YuvMatrix Matrix() const { return matrix_; }
  void SetMatrix(YuvMatrix matrix) { matrix_ = matrix; }

  // Counted from 1 for each new picture of a run; 0 while the frame holds none.
  std::uint64_t Sequence() const { return sequence_; }
  void SetSequence(std::uint64_t sequence) { sequence_ = sequence; }

  // The pixels of a kBgr24 frame; empty for any other format.
  ConstBgrView BgrPixels() const;
  BgrView BgrPixels();

 private:
  PixelFormat format_ = PixelFormat::kBgr24;
  int width_ = 0;
  int height_ = 0;
  std::array<FramePlane, 3> planes_{};
  std::vector<std::uint8_t> bytes_;
  std::uint64_t sequence_ = 0;
  YuvMatrix matrix_ = YuvMatrix::kStation;
};

// Converts any frame to blue-green-red pixels in `bgr` (allocated at the frame's size); a kBgr24
// frame is copied. False for an empty frame.
bool ConvertToBgr(const CCameraFrame& frame, CFrameImage& bgr);

}  // namespace korvan
