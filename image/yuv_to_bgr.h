#pragma once
// Cameras' YUV pictures as 24-bit blue-green-red frames. Every format goes through the same
// integer formula (YuvToBgr), so a colour looks the same whatever the camera sends. Each
// conversion writes every pixel of the destination, odd widths and heights included, and reads
// nothing beyond the source it is given: a source too short for the picture is refused whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/bgr_view.h"

namespace korvan {

struct BgrPixel {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;

  bool operator==(const BgrPixel&) const = default;
};

// Which formula turns a picture's Y, U and V into colours. Cameras read directly get the
// station's own formula; pictures from a decoder carry the matrix and range it names.
enum class YuvMatrix {
  kStation,    // YuvToBgr below
  kBt601,      // ITU-R BT.601, video range (Y 16 .. 235)
  kBt709,      // ITU-R BT.709, video range
  kBt601Full,  // BT.601 over the full 0 .. 255, as JPEG pictures have it
};

// R = (128 (Y - 128) + 145 (V - 128)) / 128 + 128, G = (128 (Y - 128) - 50 (U - 128) -
// 74 (V - 128)) / 128 + 128, B = (128 (Y - 128) + 260 (U - 128)) / 128 + 128, each quotient
// rounded toward zero and each result limited to 0 ... 255.
BgrPixel YuvToBgr(int y, int u, int v);
// The same by another formula; the broadcast matrices are computed in 1/256 steps, rounded to
// the nearest value.
BgrPixel YuvToBgr(int y, int u, int v, YuvMatrix matrix);

// Planar 4:2:0 (I420): the luminance plane of `height` rows `lumaStride` bytes apart, then the U
// and the V plane of (height + 1) / 2 rows, (lumaStride + 1) / 2 bytes apart; one U and V for
// each 2 x 2 block (the last column or row of an odd size takes the block it begins).
std::size_t I420Bytes(int width, int height, int lumaStride);
bool I420ToBgr(std::span<const std::uint8_t> source, int width, int height, int lumaStride,
               const BgrView& frame);

// The same from planes wherever they lie: `u` and `v` rows hold one sample for each two pixels
// of a row pair. The caller vouches that the planes hold the picture.
void I420PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                     const std::uint8_t* v, int vStride, int width, int height, const BgrView& frame,
                     YuvMatrix matrix = YuvMatrix::kStation);

// Planar 4:2:2: as I420, but `u` and `v` hold a row for each row of the picture.
void I422PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                     const std::uint8_t* v, int vStride, int width, int height, const BgrView& frame,
                     YuvMatrix matrix = YuvMatrix::kStation);

// Semi-planar 4:2:0 (NV12): the luminance plane, then one plane of U V pairs for each 2 x 2 block.
void Nv12PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* uv, int uvStride,
                     int width, int height, const BgrView& frame, YuvMatrix matrix = YuvMatrix::kStation);

// Packed 4:2:2 (YUYV): `height` rows `stride` bytes apart, each pair of pixels as Y0 U Y1 V.
std::size_t YuyvBytes(int width, int height, int stride);
bool YuyvToBgr(std::span<const std::uint8_t> source, int width, int height, int stride,
               const BgrView& frame);
// The same from rows the caller vouches for.
void YuyvRowsToBgr(const std::uint8_t* source, int stride, int width, int height, const BgrView& frame,
                   YuvMatrix matrix = YuvMatrix::kStation);

}  // namespace korvan
