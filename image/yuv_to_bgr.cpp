/*
 * Converts YUV camera pixels to 24-bit BGR from planar 4:2:0, planar 4:2:2, NV12 and packed YUYV
 * data, with four formulas. WithFormula turns the runtime matrix choice into a call of the row
 * loop with a concrete formula type, so the formula is chosen once per picture, not once per
 * pixel. Each row loop works out the chroma terms once per horizontal pair of pixels and applies
 * them to both. The entry points taking a span check the buffer size and the target frame before
 * converting; those taking raw pointers do no checks.
 */
#include "image/yuv_to_bgr.h"

#include <algorithm>

namespace korvan {
namespace {

// Clamping keeps out-of-range results from wrapping: 300 becomes 255, not 44.
std::uint8_t Limit(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// The conversion writes `width` x `height` pixels into `frame`; it must hold them.
bool FrameHolds(const BgrView& frame, int width, int height) {
  // The stride test is done in 64 bits so that width * 3 cannot overflow; each frame row must hold
  // a whole row of three-byte pixels.
  return !frame.Empty() && width > 0 && height > 0 && frame.width >= width &&
         frame.height >= height && std::int64_t{frame.stride} >= std::int64_t{width} * 3;
}

// The colour parts of a formula, shared by the pixels of one U and V.
struct Chroma {
  int red;
  int green;
  int blue;
};

// The station's own formula (YuvToBgr).
struct StationFormula {
  static Chroma ChromaOf(int u, int v) {
    // For u = v = 128 all three terms are 0, so grey input stays grey.
    return {145 * (v - 128), -50 * (u - 128) - 74 * (v - 128), 260 * (u - 128)};
  }
  static void Put(std::uint8_t* pixel, int y, const Chroma& chroma) {
    // Integer division in C++ rounds toward zero, as the formula wants.
    const int luma = 128 * (y - 128);
    // With y = 255 and no chroma, luma is 16256 and each channel is 16256 / 128 + 128 = 255.
    pixel[0] = Limit((luma + chroma.blue) / 128 + 128);
    pixel[1] = Limit((luma + chroma.green) / 128 + 128);
    pixel[2] = Limit((luma + chroma.red) / 128 + 128);
  }
};

// A broadcast matrix in 1/256 steps, rounded to the nearest value.
struct MatrixFormula {
  int lumaOffset;
  int lumaScale;
  int redV;
  int greenU;
  int greenV;
  int blueU;

  Chroma ChromaOf(int u, int v) const {
    return {redV * (v - 128), -greenU * (u - 128) - greenV * (v - 128), blueU * (u - 128)};
  }
  void Put(std::uint8_t* pixel, int y, const Chroma& chroma) const {
    // The +128 makes the later shift by 8 round to nearest. For BT.601, y = 235 gives 298 * 219 +
    // 128 = 65390, and 65390 >> 8 = 255; y = 16 gives 128 >> 8 = 0.
    const int luma = lumaScale * (y - lumaOffset) + 128;
    pixel[0] = Limit((luma + chroma.blue) >> 8);
    pixel[1] = Limit((luma + chroma.green) >> 8);
    pixel[2] = Limit((luma + chroma.red) >> 8);
  }
};

// Video range: luma 16 .. 235, chroma 16 .. 240.
constexpr MatrixFormula kBt601{16, 298, 409, 100, 208, 516};
// Fields in order: luma offset, luma scale, then the red-V, green-U, green-V and blue-U weights,
// all in 1/256 steps.
constexpr MatrixFormula kBt709{16, 298, 459, 55, 136, 541};
// Full range, as JPEG pictures have it.
constexpr MatrixFormula kBt601Full{0, 256, 359, 88, 183, 454};

// Planar YUV with the chroma halved across; `chromaRowShift` 1 halves it down as well (4:2:0),
// 0 keeps a chroma row for each row (4:2:2).
template <typename Formula>
void PlanarRows(const Formula& formula, const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                const std::uint8_t* v, int vStride, int width, int height, int chromaRowShift, const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* lumaRow = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(lumaStride);
    const auto chromaRow = static_cast<std::size_t>(y >> chromaRowShift);
    const std::uint8_t* uRow = u + chromaRow * static_cast<std::size_t>(uStride);
    const std::uint8_t* vRow = v + chromaRow * static_cast<std::size_t>(vStride);
    std::uint8_t* out = frame.Row(y);
    // Pixels go in pairs sharing one chroma sample. For an odd width the last pair has only its
    // left pixel, and x / 2 still selects that column's sample.
    for (int x = 0; x < width; x += 2) {
      const Chroma chroma = formula.ChromaOf(uRow[x / 2], vRow[x / 2]);
      formula.Put(out + x * 3, lumaRow[x], chroma);
      if (x + 1 < width) formula.Put(out + x * 3 + 3, lumaRow[x + 1], chroma);
    }
  }
}

template <typename Formula>
void Nv12Rows(const Formula& formula, const std::uint8_t* luma, int lumaStride, const std::uint8_t* uv, int uvStride,
              int width, int height, const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* lumaRow = luma + static_cast<std::size_t>(y) * static_cast<std::size_t>(lumaStride);
    // NV12 keeps U and V interleaved in one half-height plane, so the pair for pixel x sits at
    // bytes x and x + 1 of the chroma row.
    const std::uint8_t* uvRow = uv + static_cast<std::size_t>(y / 2) * static_cast<std::size_t>(uvStride);
    std::uint8_t* out = frame.Row(y);
    for (int x = 0; x < width; x += 2) {
      const Chroma chroma = formula.ChromaOf(uvRow[x], uvRow[x + 1]);
      formula.Put(out + x * 3, lumaRow[x], chroma);
      if (x + 1 < width) formula.Put(out + x * 3 + 3, lumaRow[x + 1], chroma);
    }
  }
}

template <typename Formula>
void YuyvRows(const Formula& formula, const std::uint8_t* source, int stride, int width, int height,
              const BgrView& frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
    std::uint8_t* out = frame.Row(y);
    for (int x = 0; x < width; x += 2) {
      // Each 4-byte group is Y0 U Y1 V for two pixels: pair[0] and pair[2] are the lumas, pair[1]
      // and pair[3] the shared chroma.
      const std::uint8_t* pair = in + (x / 2) * 4;
      const Chroma chroma = formula.ChromaOf(pair[1], pair[3]);
      formula.Put(out + x * 3, pair[0], chroma);
      if (x + 1 < width) formula.Put(out + x * 3 + 3, pair[2], chroma);
    }
  }
}

// Calls `convert` with the formula of `matrix`.
template <typename Convert>
void WithFormula(YuvMatrix matrix, Convert&& convert) {
  // A value outside the four cases converts nothing and leaves the frame as it was.
  switch (matrix) {
    case YuvMatrix::kStation:
      convert(StationFormula{});
      return;
    case YuvMatrix::kBt601:
      convert(kBt601);
      return;
    case YuvMatrix::kBt709:
      convert(kBt709);
      return;
    case YuvMatrix::kBt601Full:
      convert(kBt601Full);
      return;
  }
}

}  // namespace

BgrPixel YuvToBgr(int y, int u, int v) { return YuvToBgr(y, u, v, YuvMatrix::kStation); }

BgrPixel YuvToBgr(int y, int u, int v, YuvMatrix matrix) {
  // Zeroed so that a matrix with no formula gives black, not indeterminate bytes.
  std::uint8_t pixel[3] = {};
  WithFormula(matrix, [&](const auto& formula) { formula.Put(pixel, y, formula.ChromaOf(u, v)); });
  return {pixel[0], pixel[1], pixel[2]};
}

std::size_t I420Bytes(int width, int height, int lumaStride) {
  // Zero marks an unusable layout; I420ToBgr refuses on it.
  if (width <= 0 || height <= 0 || lumaStride < width) return 0;
  // The chroma planes take half the luma stride and half the rows, rounded up: width 5, stride 8
  // and height 3 give 8 * 3 + 2 * 4 * 2 = 40 bytes.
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
  // The planes lie back to back, Y then U then V, with the chroma stride and row count that
  // I420Bytes counted.
  const std::uint8_t* uPlane = lumaPlane + static_cast<std::size_t>(lumaStride) * static_cast<std::size_t>(height);
  I420PlanesToBgr(lumaPlane, lumaStride, uPlane, chromaStride, uPlane + chromaPlane, chromaStride, width, height,
                  frame);
  return true;
}

void I420PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                     const std::uint8_t* v, int vStride, int width, int height, const BgrView& frame,
                     YuvMatrix matrix) {
  WithFormula(matrix, [&](const auto& formula) {
    PlanarRows(formula, luma, lumaStride, u, uStride, v, vStride, width, height, 1, frame);
  });
}

void I422PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* u, int uStride,
                     const std::uint8_t* v, int vStride, int width, int height, const BgrView& frame,
                     YuvMatrix matrix) {
  WithFormula(matrix, [&](const auto& formula) {
    PlanarRows(formula, luma, lumaStride, u, uStride, v, vStride, width, height, 0, frame);
  });
}

void Nv12PlanesToBgr(const std::uint8_t* luma, int lumaStride, const std::uint8_t* uv, int uvStride,
                     int width, int height, const BgrView& frame, YuvMatrix matrix) {
  WithFormula(matrix, [&](const auto& formula) { Nv12Rows(formula, luma, lumaStride, uv, uvStride, width, height, frame); });
}

std::size_t YuyvBytes(int width, int height, int stride) {
  // A row holds (width + 1) / 2 four-byte groups, so width 5 needs 12 bytes. The multiplication is
  // done in 64 bits before it is compared with the stride.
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

void YuyvRowsToBgr(const std::uint8_t* source, int stride, int width, int height, const BgrView& frame,
                   YuvMatrix matrix) {
  WithFormula(matrix, [&](const auto& formula) { YuyvRows(formula, source, stride, width, height, frame); });
}

}  // namespace korvan
