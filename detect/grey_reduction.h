#pragma once
// The reduced grey copy of a camera frame that the motion detector works on, made straight from
// the frame's own format: no frame is turned into blue-green-red for detection.
#include <cstddef>
#include <cstdint>

#include "image/bgr_view.h"
#include "image/camera_frame.h"
#include "image/grey_image.h"

namespace korvan {

// Every e-th pixel of every e-th row is kept: 4 for frames 640 pixels wide or wider, 2 for
// 320 .. 639, 1 below; always 1 when the scaled-image setting is off.
int DetectionScale(int frameWidth, bool smallImage);

// Size of the grey image for a frame and a scale (integer division).
inline int ReducedSize(int frameSize, int scale) { return scale > 0 ? frameSize / scale : 0; }

// Writes the (width / scale) x (height / scale) grey image, rows `greyStride` bytes apart, from a
// 24-bit blue-green-red frame whose rows are `frameStride` bytes apart (the real stride, padding
// included). Each kept pixel becomes (blue + green + red) / 3. Uses the vector path where the
// machine has one; every path writes the same bytes.
void ReduceToGrey(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                  std::uint8_t* grey, std::size_t greyStride);

// The same from a picture into a grey picture of its reduced size; false (and nothing written)
// when `grey` does not have that size.
bool ReduceToGrey(ConstBgrView frame, int scale, CGreyImage& grey);

// The grey picture of a camera frame at `scale`: a kBgr24 frame as above, byte for byte; a YUV
// frame (I420, NV12, YUYV) by keeping the luminance of each kept pixel, no colour read or
// converted. False (nothing written) when `grey` does not have the frame's reduced size.
bool ReduceToGrey(const CCameraFrame& frame, int scale, CGreyImage& grey);

// Every `scale`-th luminance sample of every `scale`-th row into the (width / scale) x
// (height / scale) grey image; a row's samples are `sampleStep` bytes apart (1 in a plane of its
// own, 2 in packed YUYV), its rows `stride` bytes apart.
void ReduceLumaToGrey(const std::uint8_t* luma, int width, int height, std::size_t stride, int sampleStep,
                      int scale, std::uint8_t* grey, std::size_t greyStride);

// The same, one pixel at a time: the reference the vector path is held to, and the path on
// machines without one.
void ReduceToGreyScalar(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                        std::uint8_t* grey, std::size_t greyStride);

// Whether ReduceToGrey has a vector path on this machine.
bool GreyReductionIsVectorised();

}  // namespace korvan
