/*
 * Turns camera frames into the reduced grey image the detector works on, keeping one pixel from
 * each scale-by-scale square. Blue-green-red frames average their three bytes per kept pixel,
 * through the SSE2 routine when the build targets SSE2 and otherwise through the scalar loop. The
 * vector code also uses the scalar row helper for the ends of rows. YUV frames only copy luminance
 * bytes. The image-level overloads refuse a grey image whose size differs from the frame's reduced
 * size, and write rows packed at the grey width.
 */
#include "detect/grey_reduction.h"

#include <cstring>

#include "detect/grey_reduction_sse2.h"

namespace korvan {

int DetectionScale(int frameWidth, bool smallImage) {
  // For example, 1280 gives 4, 480 gives 2 and 200 gives 1.
  if (!smallImage || frameWidth < 320) return 1;
  return frameWidth < 640 ? 2 : 4;
}

void ReduceGreyRowScalar(const std::uint8_t* src, int scale, int fromX, int toX, std::uint8_t* dst) {
  // step is the byte distance between kept pixels: with scale 2 it is 6, so output x = 5 reads
  // bytes 30 to 32. Starting at fromX lets the vector path hand over the rest of a row. The
  // division truncates: 764 / 3 gives 254.
  const auto step = static_cast<std::size_t>(3 * scale);
  src += static_cast<std::size_t>(fromX) * step;
  for (int x = fromX; x < toX; ++x, src += step) {
    dst[x] = static_cast<std::uint8_t>((src[0] + src[1] + src[2]) / 3);
  }
}

void ReduceToGreyScalar(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                        std::uint8_t* grey, std::size_t greyStride) {
  if (bgr == nullptr || grey == nullptr || scale <= 0) return;
  const int outWidth = ReducedSize(width, scale);
  const int outHeight = ReducedSize(height, scale);
  for (int y = 0; y < outHeight; ++y) {
    // Output row y comes from frame row y * scale, and frame rows or columns left over by the
    // integer division are never read.
    const std::uint8_t* src = bgr + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * frameStride;
    ReduceGreyRowScalar(src, scale, 0, outWidth, grey + static_cast<std::size_t>(y) * greyStride);
  }
}

void ReduceToGrey(const std::uint8_t* bgr, int width, int height, std::size_t frameStride, int scale,
                  std::uint8_t* grey, std::size_t greyStride) {
#if defined(__SSE2__)
  ReduceToGreySse2(bgr, width, height, frameStride, scale, grey, greyStride);
#else
  ReduceToGreyScalar(bgr, width, height, frameStride, scale, grey, greyStride);
#endif
}

bool ReduceToGrey(ConstBgrView frame, int scale, CGreyImage& grey) {
  if (frame.Empty() || grey.Empty() || grey.Width() != ReducedSize(frame.width, scale) ||
      grey.Height() != ReducedSize(frame.height, scale)) {
    return false;
  }
  ReduceToGrey(frame.pixels, frame.width, frame.height, static_cast<std::size_t>(frame.stride), scale,
               grey.Pixels(), static_cast<std::size_t>(grey.Width()));
  return true;
}

void ReduceLumaToGrey(const std::uint8_t* luma, int width, int height, std::size_t stride, int sampleStep,
                      int scale, std::uint8_t* grey, std::size_t greyStride) {
  if (luma == nullptr || grey == nullptr || scale <= 0 || sampleStep <= 0) return;
  const int outWidth = ReducedSize(width, scale);
  const int outHeight = ReducedSize(height, scale);
  const auto step = static_cast<std::size_t>(sampleStep) * static_cast<std::size_t>(scale);
  for (int y = 0; y < outHeight; ++y) {
    const std::uint8_t* src = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) * stride;
    std::uint8_t* dst = grey + static_cast<std::size_t>(y) * greyStride;
    // A step of 1 means scale 1 on a plane of its own, so the row is copied whole.
    if (step == 1) {
      std::memcpy(dst, src, static_cast<std::size_t>(outWidth));
      continue;
    }
    // For YUYV at scale 2 the step is 4, so output x reads byte 4x, which is the luminance of
    // every second pixel.
    for (int x = 0; x < outWidth; ++x) dst[x] = src[static_cast<std::size_t>(x) * step];
  }
}

bool ReduceToGrey(const CCameraFrame& frame, int scale, CGreyImage& grey) {
  if (frame.Empty() || grey.Empty() || grey.Width() != ReducedSize(frame.Width(), scale) ||
      grey.Height() != ReducedSize(frame.Height(), scale)) {
    return false;
  }
  const auto plane0Stride = static_cast<std::size_t>(frame.Plane(0).stride);
  const auto greyStride = static_cast<std::size_t>(grey.Width());
  switch (frame.Format()) {
    case PixelFormat::kBgr24:
      ReduceToGrey(frame.PlaneData(0), frame.Width(), frame.Height(), plane0Stride, scale, grey.Pixels(), greyStride);
      break;
    case PixelFormat::kI420:
    case PixelFormat::kI422:
    case PixelFormat::kNv12:
      // Plane 0 of these formats is the full-size luminance plane, one byte per pixel.
      ReduceLumaToGrey(frame.PlaneData(0), frame.Width(), frame.Height(), plane0Stride, 1, scale, grey.Pixels(),
                       greyStride);
      break;
    case PixelFormat::kYuyv:
      ReduceLumaToGrey(frame.PlaneData(0), frame.Width(), frame.Height(), plane0Stride, 2, scale, grey.Pixels(),
                       greyStride);
      break;
  }
  return true;
}

bool GreyReductionIsVectorised() {
#if defined(__SSE2__)
  return true;
#else
  return false;
#endif
}

}  // namespace korvan
