#include "detect/motion_detector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "support/korvan_app.h"
#include "detect/detector_arithmetic.h"
#include "detect/detector_kernels.h"
#include "detect/mask_file.h"

namespace korvan {
namespace {

namespace arith = detector_arithmetic;
namespace kernels = detector_kernels;

// Largest block side whose column sums of byte differences fit 16 bits.
constexpr int kMaxBlockSizeFor16BitSums = 65535 / 255;

SensitivityProfile DefaultParameters() {
  // The built-in "level 4 (Medium light)" profile.
  return BuiltInProfiles()[3];
}

// Sets dst[j] to 1 when the circular window of columns j - radius .. j + radius of `src` holds a
// cell that is non-zero (wantZero false) or zero (wantZero true). `prefix` holds n + 1 ints.
void CircularWindowHits(const std::uint8_t* src, std::uint8_t* dst, int n, int radius, bool wantZero, int* prefix) {
  prefix[0] = 0;
  for (int x = 0; x < n; ++x) prefix[x + 1] = prefix[x] + ((src[x] == 0) == wantZero ? 1 : 0);
  if (2 * radius + 1 >= n) {
    // The window covers the whole (wrapped) row.
    std::fill(dst, dst + n, static_cast<std::uint8_t>(prefix[n] > 0 ? 1 : 0));
    return;
  }
  for (int j = 0; j < n; ++j) {
    const int lo = j - radius;
    const int hi = j + radius;
    int count;
    if (lo < 0) {
      count = prefix[hi + 1] + (prefix[n] - prefix[n + lo]);
    } else if (hi >= n) {
      count = (prefix[n] - prefix[lo]) + prefix[hi - n + 1];
    } else {
      count = prefix[hi + 1] - prefix[lo];
    }
    dst[j] = count > 0 ? 1 : 0;
  }
}

// Column-wise running sums of `rows` rows of `hits`: prefix row t + 1 = prefix row t + hits row t.
void ColumnPrefix(const std::uint8_t* hits, int rows, int columns, int* prefix) {
  std::fill(prefix, prefix + columns, 0);
  for (int t = 0; t < rows; ++t) {
    const std::uint8_t* hitRow = hits + static_cast<std::size_t>(t) * static_cast<std::size_t>(columns);
    const int* above = prefix + static_cast<std::size_t>(t) * static_cast<std::size_t>(columns);
    int* below = prefix + static_cast<std::size_t>(t + 1) * static_cast<std::size_t>(columns);
    for (int j = 0; j < columns; ++j) below[j] = above[j] + hitRow[j];
  }
}

}  // namespace

CMotionDetector::CMotionDetector()
    : params_(DefaultParameters()), maskFileName_(MaskFileToSave(App().appDir, App().cameraIndex)) {}

CMotionDetector::CMotionDetector(CProfileSchedule schedule)
    : schedule_(std::move(schedule)),
      params_(DefaultParameters()),
      maskFileName_(MaskFileToSave(App().appDir, App().cameraIndex)) {}

bool CMotionDetector::SetParameters(const SensitivityProfile& profile) {
  if (IsRunning() || !IsValidProfile(profile)) return false;
  params_ = profile;
  return true;
}

void CMotionDetector::ApplyProfile(const SensitivityProfile* profile) {
  // Only valid profiles reach the list, but a weight that makes a divisor zero must never get in.
  if (profile != nullptr && IsValidProfile(*profile)) params_ = *profile;
}

int CMotionDetector::SetPictureSize(int width, int height) {
  if (IsRunning()) return 0;
  if (width <= 0 || height <= 0) {
    // The mask stays for a later size, as it did for a forgotten picture.
    width_ = height_ = -1;
    return 1;
  }
  if (width == width_ && height == height_) return 1;
  width_ = width;
  height_ = height;
  mask_.Reset(width, height);
  LoadMask(MaskFileToLoad(maskFileName_));
  return 1;
}

bool CMotionDetector::Fits(const GreyView& picture) const {
  return picture.pixels != nullptr && width_ > 0 && height_ > 0 && picture.width == width_ &&
         picture.height == height_ && picture.stride >= static_cast<std::size_t>(width_);
}

CRegionMask* CMotionDetector::EditableMask() {
  if (IsRunning() || width_ <= 0 || mask_.Empty()) return nullptr;
  return &mask_;
}

int CMotionDetector::LoadMask(const std::string& fileName) { return mask_.Load(fileName) ? 1 : 0; }

int CMotionDetector::SaveMask(const std::string& fileName) const { return mask_.Save(fileName) ? 1 : 0; }

int CMotionDetector::Start(const GreyView& picture) {
  if (!Fits(picture)) return 0;
  running_.store(false, std::memory_order_release);
  ApplyProfile(schedule_.Select(true));
  FreeBuffers();
  blockSize_ = params_.blockSize;
  closingRadius_ = params_.closingRadius;
  blocksX_ = width_ / blockSize_;
  blocksY_ = height_ / blockSize_;
  if (!Allocate()) {
    FreeBuffers();
    return 0;
  }
  // The mask always has the size of the pictures set; an edit that resized it is dropped.
  if (mask_.Width() != width_ || mask_.Height() != height_) mask_.Reset(width_, height_);
  BuildBlockMask();
  for (int y = 0; y < height_; ++y) {
    std::copy_n(picture.Row(y), width_, background_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_));
  }
  running_.store(true, std::memory_order_release);
  return 1;
}

bool CMotionDetector::Allocate() {
  const auto pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  const auto blocks = static_cast<std::size_t>(blocksX_) * static_cast<std::size_t>(blocksY_);
  const auto columns = static_cast<std::size_t>(width_);
  const auto bx = static_cast<std::size_t>(blocksX_);
  const auto workRows = static_cast<std::size_t>(blocksY_) + 2 * static_cast<std::size_t>(closingRadius_);
  try {
    blockMask_.assign(blocks, 0);
    background_.assign(pixels, 0);
    frameMemory_.assign(pixels, 0);
    meanDiff_.assign(blocks, 0.0);
    noise_.assign(blocks, 0.0);
    ratios_.assign(static_cast<std::size_t>(blockSize_) * static_cast<std::size_t>(blockSize_), 0.0);
    motion_.assign(blocks, kQuiet);
    labels_.assign(blocks, 0);
    histogram_.assign(blocks + 1, 0);
    fillQueue_.assign(blocks, 0);
    if (blockSize_ <= kMaxBlockSizeFor16BitSums) {
      columnFrameDiff16_.assign(columns, 0);
      columnBackgroundDiff16_.assign(columns, 0);
    } else {
      columnFrameDiff32_.assign(columns, 0);
      columnBackgroundDiff32_.assign(columns, 0);
    }
    columnK_.assign(columns, 0);
    columnReciprocal_.assign(columns, 0.0f);
    candidates_.assign(bx, 0);
    exactStep_.assign(bx, 0);
    exactWeight_.assign(bx, 0.0);
    if (closingRadius_ > 0) {
      closingWork_.assign(workRows * bx, 0);
      closingRowHits_.assign(workRows * bx, 0);
      closingRowPrefix_.assign(bx + 1, 0);
      closingColumnPrefix_.assign((workRows + 1) * bx, 0);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

void CMotionDetector::FreeBuffers() {
  auto release = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };
  release(blockMask_);
  release(background_);
  release(frameMemory_);
  release(meanDiff_);
  release(noise_);
  release(ratios_);
  release(motion_);
  release(labels_);
  release(histogram_);
  release(fillQueue_);
  release(columnFrameDiff16_);
  release(columnBackgroundDiff16_);
  release(columnFrameDiff32_);
  release(columnBackgroundDiff32_);
  release(columnK_);
  release(columnReciprocal_);
  release(candidates_);
  release(exactStep_);
  release(exactWeight_);
  release(closingWork_);
  release(closingRowHits_);
  release(closingRowPrefix_);
  release(closingColumnPrefix_);
}

void CMotionDetector::Stop() {
  running_.store(false, std::memory_order_release);
  FreeBuffers();
}

void CMotionDetector::BuildBlockMask() {
  const int bs = blockSize_;
  for (int y = 0; y < blocksY_ * bs; ++y) {
    const std::uint8_t* maskRow = mask_.Row(y);
    std::uint8_t* blockRow = blockMask_.data() + BlockIndex(y / bs, 0);
    for (int x = 0; x < blocksX_ * bs; ++x) {
      if (maskRow[x] != 0) blockRow[x / bs] = 255;
    }
  }
}

int CMotionDetector::ProcessFrame(const GreyView& picture) {
  if (!IsRunning() || !Fits(picture)) return 0;
  ApplyProfile(schedule_.Select(false));
  const int bs = blockSize_;
  const bool narrowSums = blockSize_ <= kMaxBlockSizeFor16BitSums;
  for (int i = 0; i < blocksY_; ++i) {
    if (narrowSums) {
      ProcessBlockRow(picture, i, columnFrameDiff16_, columnBackgroundDiff16_);
    } else {
      ProcessBlockRow(picture, i, columnFrameDiff32_, columnBackgroundDiff32_);
    }
  }
  // The rows below the last block row.
  UpdateFrameMemoryRows(picture, blocksY_ * bs, height_);
  if (closingRadius_ > 0) Close();
  if (params_.minimalSize > 1) RemoveSmallRegions();
  return 1;
}

template <typename Sum>
void CMotionDetector::ProcessBlockRow(const GreyView& frame, int blockRow, std::vector<Sum>& frameDiff,
                                      std::vector<Sum>& backgroundDiff) {
  const int bs = blockSize_;
  const int columns = blocksX_ * bs;
  const int firstRow = blockRow * bs;
  const auto stride = static_cast<std::size_t>(width_);
  Sum* sumF = frameDiff.data();
  Sum* sumB = backgroundDiff.data();

  // Per-column sums of |f - m| and |f - b| over the block row; the block sums add bs of them.
  std::fill(sumF, sumF + columns, Sum{0});
  std::fill(sumB, sumB + columns, Sum{0});
  for (int y = firstRow; y < firstRow + bs; ++y) {
    const std::uint8_t* f = frame.Row(y);
    const std::uint8_t* m = frameMemory_.data() + static_cast<std::size_t>(y) * stride;
    const std::uint8_t* b = background_.data() + static_cast<std::size_t>(y) * stride;
    kernels::AccumulateDifferences(f, m, b, sumF, sumB, columns);
  }

  // Block statistics and decision, and how each block's background moves. Ignored blocks and
  // blocks that keep the double step get k = 0 and reciprocal 0, which leaves their pixels as
  // they are in the fast pass.
  const auto area = static_cast<std::uint32_t>(bs) * static_cast<std::uint32_t>(bs);
  const bool lightTest = params_.lightInvariance > 0.0;
  std::int16_t* columnK = columnK_.data();
  float* reciprocal = columnReciprocal_.data();
  for (int j = 0; j < blocksX_; ++j) {
    const std::size_t index = BlockIndex(blockRow, j);
    const auto jj = static_cast<std::size_t>(j);
    const int x0 = j * bs;
    candidates_[jj] = 0;
    exactStep_[jj] = 0;
    if (blockMask_[index] != 0) {
      motion_[index] = kQuiet;
      std::fill(columnK + x0, columnK + x0 + bs, 0);
      std::fill(reciprocal + x0, reciprocal + x0 + bs, 0.0f);
      continue;
    }
    std::uint32_t sf = 0;
    std::uint32_t sb = 0;
    for (int x = x0; x < x0 + bs; ++x) {
      sf += sumF[x];
      sb += sumB[x];
    }
    const auto dF = static_cast<double>(sf / area);
    const auto dB = static_cast<double>(sb / area);

    // The background weight is A = 1 / k; k is a whole number, which decides the form of the step.
    const double k = static_cast<double>(params_.backgroundAdaptation) * dF + 1.0;
    if (arith::HasFastBackgroundStep(k)) {
      const auto whole = static_cast<std::int16_t>(k);
      std::fill(columnK + x0, columnK + x0 + bs, whole);
      std::fill(reciprocal + x0, reciprocal + x0 + bs, arith::FastBackgroundReciprocal(whole));
    } else {
      std::fill(columnK + x0, columnK + x0 + bs, 0);
      std::fill(reciprocal + x0, reciprocal + x0 + bs, 0.0f);
      exactStep_[jj] = 1;
      exactWeight_[jj] = 1.0 / k;
    }

    double& mean = meanDiff_[index];
    mean = (static_cast<double>(params_.noiseAdaptationWeight) * mean + dB) /
           static_cast<double>(params_.noiseAdaptationWeight + 1);
    const double deviation = std::fabs(mean - dB);
    double& noise = noise_[index];
    if (noise < deviation) {
      noise = (static_cast<double>(params_.learning) * noise + deviation) / static_cast<double>(params_.learning + 1);
    } else {
      noise =
          (static_cast<double>(params_.forgetting) * noise + deviation) / static_cast<double>(params_.forgetting + 1);
    }
    const bool candidate = dB > params_.backgroundThreshold && noise + params_.noiseThreshold < deviation;
    candidates_[jj] = candidate ? 1 : 0;
    motion_[index] = candidate && !lightTest ? kMotion : kQuiet;
  }

  UpdateBackgroundRows(frame, blockRow);

  if (!lightTest) return;
  for (int j = 0; j < blocksX_; ++j) {
    if (candidates_[static_cast<std::size_t>(j)] == 0) continue;
    motion_[BlockIndex(blockRow, j)] = PassesLightTest(frame, blockRow, j) ? kMotion : kQuiet;
  }
}

template void CMotionDetector::ProcessBlockRow(const GreyView&, int, std::vector<std::uint16_t>&,
                                               std::vector<std::uint16_t>&);
template void CMotionDetector::ProcessBlockRow(const GreyView&, int, std::vector<std::uint32_t>&,
                                               std::vector<std::uint32_t>&);

void CMotionDetector::UpdateBackgroundRows(const GreyView& frame, int blockRow) {
  const int bs = blockSize_;
  const int columns = blocksX_ * bs;
  const int firstRow = blockRow * bs;
  const auto stride = static_cast<std::size_t>(width_);
  const std::int16_t* columnK = columnK_.data();
  const float* reciprocal = columnReciprocal_.data();
  // The frame memory of these rows is not read again this frame, so it moves on here too, while
  // the row is in the cache.
  for (int y = firstRow; y < firstRow + bs; ++y) {
    const std::uint8_t* f = frame.Row(y);
    const std::size_t offset = static_cast<std::size_t>(y) * stride;
    kernels::FastBackgroundRow(f, background_.data() + offset, columnK, reciprocal, columns);
    kernels::FrameMemoryRow(f, frameMemory_.data() + offset, params_.frameMemoryWeight, width_);
  }
  for (int j = 0; j < blocksX_; ++j) {
    if (exactStep_[static_cast<std::size_t>(j)] == 0) continue;
    const double a = exactWeight_[static_cast<std::size_t>(j)];
    const int x0 = j * bs;
    for (int y = firstRow; y < firstRow + bs; ++y) {
      const std::uint8_t* f = frame.Row(y);
      std::uint8_t* b = background_.data() + static_cast<std::size_t>(y) * stride;
      for (int x = x0; x < x0 + bs; ++x) b[x] = arith::BackgroundStep(a, f[x], b[x]);
    }
  }
}

bool CMotionDetector::PassesLightTest(const GreyView& frame, int blockRow, int blockColumn) {
  // A lighting change scales every pixel of the block by about the same ratio, so the ratios
  // spread little; a real change spreads them. A zero background pixel gives a ratio that is not
  // finite, the spread is then not a number and the test fails.
  const int bs = blockSize_;
  const auto stride = static_cast<std::size_t>(width_);
  const int x0 = blockColumn * bs;
  double* ratio = ratios_.data();
  double sum = 0.0;
  std::size_t k = 0;
  for (int y = blockRow * bs; y < (blockRow + 1) * bs; ++y) {
    const std::uint8_t* f = frame.Row(y) + x0;
    const std::uint8_t* b = background_.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0);
    for (int x = 0; x < bs; ++x, ++k) {
      ratio[k] = static_cast<double>(f[x]) / static_cast<double>(b[x]);
      sum += ratio[k];
    }
  }
  const double mean = sum / static_cast<double>(bs * bs);
  double squares = 0.0;
  for (std::size_t n = 0; n < k; ++n) {
    const double d = mean - ratio[n];
    squares += d * d;
  }
  return std::sqrt(squares) > params_.lightInvariance;
}

void CMotionDetector::UpdateFrameMemoryRows(const GreyView& frame, int firstRow, int endRow) {
  const auto stride = static_cast<std::size_t>(width_);
  for (int y = firstRow; y < endRow; ++y) {
    kernels::FrameMemoryRow(frame.Row(y), frameMemory_.data() + static_cast<std::size_t>(y) * stride,
                            params_.frameMemoryWeight, width_);
  }
}

void CMotionDetector::Close() {
  // Closing with a (2r + 1)-square whose columns wrap: the square is the product of a row window
  // and a column window, so dilation and erosion each run as a horizontal pass and a vertical
  // pass of window counts, whatever the radius.
  const int r = closingRadius_;
  const int bx = blocksX_;
  const int by = blocksY_;
  if (bx == 0 || by == 0) return;
  const int workRows = by + 2 * r;
  const auto row = [bx](int t) { return static_cast<std::size_t>(t) * static_cast<std::size_t>(bx); };
  std::uint8_t* hits = closingRowHits_.data();
  int* columnPrefix = closingColumnPrefix_.data();
  std::uint8_t* work = closingWork_.data();

  // Dilation of the motion map into the work map (work row k is motion row k - r).
  for (int t = 0; t < by; ++t) {
    CircularWindowHits(motion_.data() + row(t), hits + row(t), bx, r, false, closingRowPrefix_.data());
  }
  ColumnPrefix(hits, by, bx, columnPrefix);
  for (int k = 0; k < workRows; ++k) {
    const int lo = std::max(0, k - 2 * r);
    const int hi = std::min(by - 1, k);
    for (int j = 0; j < bx; ++j) {
      const int count =
          columnPrefix[row(hi + 1) + static_cast<std::size_t>(j)] - columnPrefix[row(lo) + static_cast<std::size_t>(j)];
      work[row(k) + static_cast<std::size_t>(j)] = count > 0 ? kMotion : kQuiet;
    }
  }
  std::copy_n(work + row(r), row(by), motion_.data());

  // Erosion: a motion cell survives only when its whole square in the work map is set.
  for (int k = 0; k < workRows; ++k) {
    CircularWindowHits(work + row(k), hits + row(k), bx, r, true, closingRowPrefix_.data());
  }
  ColumnPrefix(hits, workRows, bx, columnPrefix);
  for (int i = 0; i < by; ++i) {
    for (int j = 0; j < bx; ++j) {
      const std::size_t cell = row(i) + static_cast<std::size_t>(j);
      if (motion_[cell] == kQuiet) continue;
      const int zeros = columnPrefix[row(i + 2 * r + 1) + static_cast<std::size_t>(j)] - columnPrefix[cell];
      if (zeros > 0) motion_[cell] = kQuiet;
    }
  }
}

int CMotionDetector::Label() {
  const int bx = blocksX_;
  const int by = blocksY_;
  const auto cells = static_cast<std::size_t>(bx) * static_cast<std::size_t>(by);
  std::fill(labels_.begin(), labels_.end(), 0);
  int regions = 0;
  for (std::size_t start = 0; start < cells; ++start) {
    if (motion_[start] == kQuiet || labels_[start] != 0) continue;
    ++regions;
    labels_[start] = regions;
    // Breadth-first fill with 4-neighbourhood; every cell enters the queue once, so a queue of
    // one entry per block never overflows.
    std::size_t head = 0;
    std::size_t tail = 0;
    fillQueue_[tail++] = static_cast<int>(start);
    while (head < tail) {
      const int cell = fillQueue_[head++];
      const int i = cell / bx;
      const int j = cell % bx;
      const int neighbours[4][2] = {{i, j - 1}, {i, j + 1}, {i - 1, j}, {i + 1, j}};
      for (const auto& n : neighbours) {
        if (n[0] < 0 || n[0] >= by || n[1] < 0 || n[1] >= bx) continue;
        const std::size_t next = BlockIndex(n[0], n[1]);
        if (motion_[next] == kQuiet || labels_[next] != 0) continue;
        labels_[next] = regions;
        fillQueue_[tail++] = static_cast<int>(next);
      }
    }
  }
  std::fill(histogram_.begin(), histogram_.end(), 0);
  for (std::size_t cell = 0; cell < cells; ++cell) ++histogram_[static_cast<std::size_t>(labels_[cell])];
  return regions;
}

void CMotionDetector::RemoveSmallRegions() {
  Label();
  const auto cells = motion_.size();
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const int label = labels_[cell];
    if (label != 0 && histogram_[static_cast<std::size_t>(label)] < params_.minimalSize) motion_[cell] = kQuiet;
  }
}

int CMotionDetector::CountRegions() {
  if (!IsRunning()) return -1;
  return Label();
}

}  // namespace korvan
