#include "image/yuv_to_bgr.h"

#include <algorithm>

namespace korvan {
namespace {

std::uint8_t Limit(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The conversion writes `width` x `height` pixels into `frame`; it must hold them.
bool FrameHolds(const BgrView& frame, int width, int height) {
  return !frame.Empty() && width > 0 && height > 0 && frame.width >= width &&
         frame.height >= height && std::int64_t{frame.stride} >= std::int64_t{width} * 3;
}

// The colour parts of the formula, shared by the pixels of one U and V.
struct Chroma {
  int red;
  int green;
  int blue;
};

Chroma ChromaOf(int u, int v) {
  return {145 * (v - 128), -50 * (u - 128) - 74 * (v - 128), 260 * (u - 128)};
}

void Put(std::uint8_t* pixel, int y, const Chroma& chroma) {
  // Integer division in C++ rounds toward zero, as the formula wants.
  const int luma = 128 * (y - 128);
  pixel[0] = Limit((luma + chroma.blue) / 128 + 128);
  pixel[1] = Limit((luma + chroma.green) / 128 + 128);
  pixel[2] = Limit((luma + chroma.red) / 128 + 128);
}

}  // namespace

BgrPixel YuvToBgr(int y, int u, int v) {
  std::uint8_t pixel[3];
  Put(pixel, y, ChromaOf(u, v));
  return {pixel[0], pixel[1], pixel[2]};
}

std::size_t I420Bytes(int width, int height, int lumaStride) {
  if (width <= 0 || height <= 0 || lumaStride < width) return 0;
  const auto chromaStride = static_cast<std::size_t>((lumaStride + 1) / 2);
  const auto chromaRows = static_cast<std::size_t>((height + 1) / 2);
  return static_cast<std::size_t>(lumaStride) * static_cast<std::size_t>(height) +
         2 * chromaStride * chromaRows;
}

bool I420ToBgr(std::span<const std::uint8_t> source, int width, int height, int lumaStride,
               const BgrView& frame) {
  const std::size_t needed = I420Bytes(width, height, lumaStride);
  if (needed == 0 || source.size() < needed || !FrameHolds(frame, width, height)) return false;
  const int chromaStride = (lumaStride + 1) / 2;
  const auto chromaPlane = static_cast<std::size_t>(chromaStride) * static_cast<std::size_t>((height + 1) / 2);
  const std::uint8_t* lumaPlane = source.data();
  const std::uint8_t* uPlane = lumaPlane + static_cast<std::size_t>(lumaStride) * static_cast<std::size_t>(height);
  I420PlanesToBgr(lumaPlane, lumaStride, uPlane, chromaStride, uPlane + chromaPlane, chromaStride, width, height,
                  frame);
  return true;
}

void I420PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                     const std::uint8_t* v, int vStride, int width, int height, const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* lumaRow = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(lumaStride);
    const std::uint8_t* uRow = u + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(uStride);
    const std::uint8_t* vRow = v + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(vStride);
    std::uint8_t* out = frame.Row(y);
    for (int x = 0; x < width; x += 2) {
      const Chroma chroma = ChromaOf(uRow[x / 2], vRow[x / 2]);
      Put(out + x * 3, lumaRow[x], chroma);
      if (x + 1 < width) Put(out + x * 3 + 3, lumaRow[x + 1], chroma);
    }
  }
}

void Nv12PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* uv, int uvStride,
                     int width, int height, const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* lumaRow = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(lumaStride);
    const std::uint8_t* uvRow = uv + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(uvStride);
    std::uint8_t* out = frame.Row(y);
    for (int x = 0; x < width; x += 2) {
      const Chroma chroma = ChromaOf(uvRow[x], uvRow[x + 1]);
      Put(out + x * 3, lumaRow[x], chroma);
      if (x + 1 < width) Put(out + x * 3 + 3, lumaRow[x + 1], chroma);
    }
  }
}

std::size_t YuyvBytes(int width, int height, int stride) {
  const std::int64_t rowBytes = std::int64_t{(width + 1) / 2} * 4;
  if (width <= 0 || height <= 0 || stride < rowBytes) return 0;
  // The last row needs only its own pixels, not the padding after them.
  return static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) +
         static_cast<std::size_t>(rowBytes);
}

bool YuyvToBgr(std::span<const std::uint8_t> source, int width, int height, int stride,
               const BgrView& frame) {
  const std::size_t needed = YuyvBytes(width, height, stride);
  if (needed == 0 || source.size() < needed || !FrameHolds(frame, width, height)) return false;
  YuyvRowsToBgr(source.data(), stride, width, height, frame);
  return true;
}

void YuyvRowsToBgr(const std::uint8_t* source, int stride, int width, int height, const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = frame.Row(y);
    for (int x = 0; x < width; x += 2) {
      const std::uint8_t* pair = in + (x / 2) * 4;
      const Chroma chroma = ChromaOf(pair[1], pair[3]);
      Put(out + x * 3, pair[0], chroma);
      if (x + 1 < width) Put(out + x * 3 + 3, pair[2], chroma);
    }
  }
}

}  // namespace korvan
