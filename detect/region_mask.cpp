/*
 * Keeps the ignore mask as a row-major byte array sized to the detection image. It is stored as an
 * 8-byte little-endian width/height header followed by the bytes. Reset must give the mask its
 * size first, because Load, FillRect and the row accessors work only within that size. Load then
 * fits whatever size the file stores into it.
 */
#include "detect/region_mask.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

#include "detect/little_endian.h"
#include "platform/file_bytes.h"
#include "support/messages.h"
#include "support/station_file.h"

namespace korvan {
namespace {

constexpr std::int64_t kHeaderSize = 8;

// The one line saying why a mask file is not used; always false, for the loader's returns.
bool RefuseMask(const std::string& fileName, std::string_view why, const std::string& detail) {
  ReportIgnoredFile(fileName + ": " + Translate(why, "Message") + " (" + detail + ")");
  return false;
}

}  // namespace

bool CRegionMask::Reset(int width, int height) {
  bytes_.clear();
  width_ = 0;
  height_ = 0;
  if (width <= 0 || height <= 0) return false;
  const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // The product is taken in 64 bits so two large ints cannot overflow. It must also fit ptrdiff_t
  // so the vector and row-pointer arithmetic can address every byte.
  if (count > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  // On every false return above, the mask is left empty with zero size.
  bytes_.assign(static_cast<std::size_t>(count), kMaskWatched);
  width_ = width;
  height_ = height;
  return true;
}

bool CRegionMask::Load(const std::string& fileName) {
  // Clearing first makes every failure below leave the mask all watched. With no size set, there
  // is nothing to load into.
  Clear();
  if (bytes_.empty()) return false;

  std::vector<std::uint8_t> file;
  // The read limit caps the file at the largest size a valid header can describe.
  if (!ReadStationFile(fileName, file, kHeaderSize + kMaxStoredMaskPixels)) return false;
  const auto fileSize = static_cast<std::int64_t>(file.size());
  if (fileSize < kHeaderSize) {
    return RefuseMask(fileName, "mask file is shorter than its header",
                      std::to_string(fileSize) + " bytes");
  }
  const std::int32_t w = le::GetI32(file.data());
  const std::int32_t h = le::GetI32(file.data() + 4);
  const std::string storedSize = std::to_string(w) + "x" + std::to_string(h);
  // The header decides what is read, so it must match what the file really holds.
  if (w <= 0 || h <= 0) return RefuseMask(fileName, "mask header has a bad size", storedSize);
  // A 64-bit product: two positive int32 values cannot overflow it.
  const std::int64_t storedCount = static_cast<std::int64_t>(w) * h;
  if (storedCount > kMaxStoredMaskPixels) {
    return RefuseMask(fileName, "mask header has a bad size", storedSize);
  }
  // Extra trailing bytes are accepted; only a shortfall is refused.
  if (storedCount > fileSize - kHeaderSize) {
    return RefuseMask(fileName, "mask file is shorter than its header says",
                      storedSize + " needs " + std::to_string(storedCount) + " bytes, " +
                          std::to_string(fileSize - kHeaderSize) + " present");
  }

  const std::uint8_t* stored = file.data() + kHeaderSize;
  if (w == width_ && h == height_) {
    std::copy(stored, stored + bytes_.size(), bytes_.begin());
    return true;
  }
  for (int i = 0; i < height_; ++i) {
    // Nearest-neighbour rescale by integer division: destination row i reads source row
    // i*h/height_, and column j reads j*w/width_. Example: stored width 640 into 320 makes column
    // 5 read source column 10. The indices stay below h and w because i < height_ and j < width_.
    const auto srcRow = static_cast<std::size_t>(static_cast<std::int64_t>(i) * h / height_);
    const std::uint8_t* src = stored + srcRow * static_cast<std::size_t>(w);
    std::uint8_t* dst = Row(i);
    for (int j = 0; j < width_; ++j) {
      dst[j] = src[static_cast<std::int64_t>(j) * w / width_];
    }
  }
  return true;
}

bool CRegionMask::Save(const std::string& fileName) const {
  // The header uses the layout Load reads: width at byte 0, height at byte 4.
  std::vector<std::uint8_t> file(static_cast<std::size_t>(kHeaderSize) + bytes_.size());
  le::PutI32(file.data(), width_);
  le::PutI32(file.data() + 4, height_);
  std::copy(bytes_.begin(), bytes_.end(), file.begin() + kHeaderSize);
  // Written aside and renamed over the old file: a crash or a full disk leaves the old mask, never
  // a short file the loader refuses.
  return WriteFileReplacing(fileName, file);
}

void CRegionMask::FillRect(int x0, int y0, int x1, int y1, std::uint8_t value) {
  if (bytes_.empty()) return;
  // Example: on a 10x10 mask, FillRect(-5,-5,50,50) fills rows and columns 0..8. Points that are
  // equal after clamping fill nothing.
  x0 = std::clamp(x0, 0, width_ - 1);
  x1 = std::clamp(x1, 0, width_ - 1);
  y0 = std::clamp(y0, 0, height_ - 1);
  y1 = std::clamp(y1, 0, height_ - 1);
  const auto [left, right] = std::minmax(x0, x1);
  const auto [top, bottom] = std::minmax(y0, y1);
  for (int y = top; y < bottom; ++y) {
    std::fill(Row(y) + left, Row(y) + right, value);
  }
}

void CRegionMask::Clear() { std::fill(bytes_.begin(), bytes_.end(), kMaskWatched); }

void CRegionMask::Invert() {
  // 255 and 0 swap, and values in between are mirrored around the middle.
  for (auto& b : bytes_) b = static_cast<std::uint8_t>(255 - b);
}

}  // namespace korvan
