/*
 * Runs a block motion detector. Each frame is split into blockSize squares, and each block's mean
 * absolute difference from a slowly adapted background and from a running frame memory drives a
 * per-block noise model. A block is marked 255 when the difference beats both thresholds, and when
 * enabled the light test must pass too. The frame memory is updated after all blocks, then the map
 * is closed and small regions are removed. Background, frame memory, mean difference and noise
 * persist across frames; map_, labels_ and histogram_ are rebuilt, and Label's histogram feeds the
 * size filter.
 */
#include "tests/detect/reference/reference_detector.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace korvan::reference {
namespace {

constexpr uint8_t kSet = 255;

// Multiplies in size_t so that large sizes cannot overflow int.
size_t PixelCount(int width, int height) {
  return static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Column index modulo the map width, so that the map's left and right edges join.
int WrapColumn(int column, int bx) {
  // C++ % keeps the sign of the dividend, e.g. -1 % 7 = -1, which the adjustment turns into 6.
  const int m = column % bx;
  return m < 0 ? m + bx : m;
}

// Only block size and non-negativity are checked; thresholds and minimalSize may take any value.
void CheckParams(const Params& p) {
  if (p.blockSize < 1) throw std::invalid_argument("block size must be at least 1");
  // Negative weights would make the update formulas leave the byte range.
  if (p.backgroundAdaptation < 0 || p.frameMemoryWeight < 0 || p.noiseAdaptationWeight < 0 ||
      p.forgetting < 0 || p.learning < 0 || p.closingRadius < 0) {
    throw std::invalid_argument("detector weights and closing radius must not be negative");
  }
}

}  // namespace

Detector::Detector(int width, int height, const Params& params, std::vector<uint8_t> mask,
                   const std::vector<uint8_t>& seed)
    : width_(width), height_(height), params_(params), bx_(0), by_(0) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("image size must be positive");
  CheckParams(params);
  const size_t pixels = PixelCount(width, height);
  // An empty mask means no masked pixels; any other length must match the image exactly.
  if (!mask.empty() && mask.size() != pixels) throw std::invalid_argument("mask size differs from the image");
  if (seed.size() != pixels) throw std::invalid_argument("seed size differs from the image");

  mask_ = mask.empty() ? std::vector<uint8_t>(pixels, 0) : std::move(mask);
  // Integer division drops partial blocks: width 100 with blocks of 14 gives 7 blocks covering x
  // 0..97.
  bx_ = width / params_.blockSize;
  by_ = height / params_.blockSize;
  const size_t cells = PixelCount(bx_, by_);
  blockMask_.assign(cells, 0);
  meanDiff_.assign(cells, 0.0);
  noise_.assign(cells, 0.0);
  map_.assign(cells, 0);
  labels_.assign(cells, 0);
  histogram_.assign(1, 0);
  // The background starts from the seed, while the frame memory starts at zero.
  background_ = seed;
  frameMemory_.assign(pixels, 0);

  // One masked pixel anywhere inside a block ignores the whole block; remainders never count.
  const int bs = params_.blockSize;
  for (int y = 0; y < by_ * bs; ++y) {
    for (int x = 0; x < bx_ * bs; ++x) {
      if (mask_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] != 0) {
        blockMask_[static_cast<size_t>(y / bs) * static_cast<size_t>(bx_) + static_cast<size_t>(x / bs)] = kSet;
      }
    }
  }
}

int Detector::BX() const { return bx_; }
int Detector::BY() const { return by_; }
const std::vector<uint8_t>& Detector::Map() const { return map_; }

void Detector::ProcessFrame(const std::vector<uint8_t>& grey) {
  if (grey.size() != PixelCount(width_, height_)) throw std::invalid_argument("frame size differs from the image");
  for (int i = 0; i < by_; ++i) {
    for (int j = 0; j < bx_; ++j) ProcessBlock(i, j, grey);
  }
  // Runs after every block, so each block's dF compares the frame with the previous memory.
  UpdateFrameMemory(grey);
  Close();
  RemoveSmallRegions();
}

void Detector::ProcessBlock(int i, int j, const std::vector<uint8_t>& grey) {
  const size_t cell = static_cast<size_t>(i) * static_cast<size_t>(bx_) + static_cast<size_t>(j);
  // A masked block is always 0, and its background and noise state are never updated.
  if (blockMask_[cell] != 0) {
    map_[cell] = 0;
    return;
  }
  const int bs = params_.blockSize;
  const long long area = static_cast<long long>(bs) * bs;
  auto pixelIndex = [&](int y, int x) {
    return static_cast<size_t>(i * bs + y) * static_cast<size_t>(width_) + static_cast<size_t>(j * bs + x);
  };

  long long sumFrame = 0;
  long long sumBackground = 0;
  for (int y = 0; y < bs; ++y) {
    for (int x = 0; x < bs; ++x) {
      const size_t p = pixelIndex(y, x);
      // The bytes promote to int before subtracting, so negative differences reach std::abs
      // intact.
      sumFrame += std::abs(grey[p] - frameMemory_[p]);
      sumBackground += std::abs(grey[p] - background_[p]);
    }
  }
  // Integer division truncates before the conversion: a sum of 35 over 4 pixels gives 8, not 8.75.
  const double dF = static_cast<double>(sumFrame / area);
  const double dB = static_cast<double>(sumBackground / area);

  // A block that changes now moves its background slowly.
  const double a = 1.0 / (params_.backgroundAdaptation * dF + 1.0);
  for (int y = 0; y < bs; ++y) {
    for (int x = 0; x < bs; ++x) {
      const size_t p = pixelIndex(y, x);
      // Weighted mean of frame (weight a) and background plus 0.5 (weight 1), truncated:
      // background 0, frame 100, a = 1/101 gives 1.475, stored as 1.
      background_[p] = static_cast<uint8_t>((a * grey[p] + (background_[p] + 0.5)) / (a + 1.0));
    }
  }

  double& m = meanDiff_[cell];
  // Running mean of dB with old-value weight w: with w = 1 it is the midpoint of old and new.
  m = (params_.noiseAdaptationWeight * m + dB) / (params_.noiseAdaptationWeight + 1);
  const double d = std::fabs(m - dB);

  double& n = noise_[cell];
  // The noise rises at the learning weight and falls at the forgetting weight; a smaller weight
  // moves faster, so defaults 12 and 200 rise quickly and fall slowly.
  if (n < d) {
    n = (params_.learning * n + d) / (params_.learning + 1);
  } else {
    n = (params_.forgetting * n + d) / (params_.forgetting + 1);
  }

  // Both comparisons are strict, so dB equal to the threshold is no motion.
  const bool candidate = dB > params_.backgroundThreshold && n + params_.noiseThreshold < d;
  bool motion = candidate;
  // The light test runs only for candidates and only when lightInvariance is positive.
  if (candidate && params_.lightInvariance > 0) motion = PassesLightTest(i, j, grey);
  map_[cell] = motion ? kSet : 0;
}

// A lighting change scales every pixel by about the same ratio; a real change spreads the ratios.
// A zero background pixel makes a ratio infinite or NaN, and then the spread compares false.
bool Detector::PassesLightTest(int i, int j, const std::vector<uint8_t>& grey) const {
  const int bs = params_.blockSize;
  std::vector<double> ratios;
  ratios.reserve(static_cast<size_t>(bs) * static_cast<size_t>(bs));
  double sum = 0.0;
  for (int y = 0; y < bs; ++y) {
    for (int x = 0; x < bs; ++x) {
      const size_t p = static_cast<size_t>(i * bs + y) * static_cast<size_t>(width_) + static_cast<size_t>(j * bs + x);
      const double r = static_cast<double>(grey[p]) / static_cast<double>(background_[p]);
      ratios.push_back(r);
      sum += r;
    }
  }
  const double mean = sum / (bs * bs);
  double squares = 0.0;
  for (const double r : ratios) {
    const double deviation = mean - r;
    squares += deviation * deviation;
  }
  // The root of the summed squares is compared without dividing by the pixel count, so the same
  // spread yields more for larger blocks.
  return std::sqrt(squares) > params_.lightInvariance;
}

void Detector::UpdateFrameMemory(const std::vector<uint8_t>& grey) {
  const int w = params_.frameMemoryWeight;
  for (size_t p = 0; p < grey.size(); ++p) {
    // Integer division truncates: with w = 1 and a steady 100, memory goes 50, 75, 87, 93.
    frameMemory_[p] = static_cast<uint8_t>((grey[p] + frameMemory_[p] * w) / (w + 1));
  }
}

void Detector::Close() {
  const int r = params_.closingRadius;
  // Radius 0 or an empty map leaves the map unchanged.
  if (r <= 0 || bx_ == 0 || by_ == 0) return;
  // r padding rows above and below let erosion read outside the map without bounds checks.
  const int rows = by_ + 2 * r;
  const auto at = [this](int row, int column) {
    return static_cast<size_t>(row) * static_cast<size_t>(bx_) + static_cast<size_t>(column);
  };

  std::vector<uint8_t> work(static_cast<size_t>(rows) * static_cast<size_t>(bx_), 0);
  for (int i = 0; i < by_; ++i) {
    for (int j = 0; j < bx_; ++j) work[at(i + r, j)] = map_[at(i, j)];
  }

  // Dilation reads only the motion map; the work map keeps r dilated rows beyond each edge.
  for (int k = 0; k < rows; ++k) {
    for (int j = 0; j < bx_; ++j) {
      if (work[at(k, j)] != 0) continue;
      bool hit = false;
      for (int a = -r; a <= r && !hit; ++a) {
        const int row = k - r + a;
        // Rows outside the map add nothing, while columns wrap through WrapColumn.
        if (row < 0 || row >= by_) continue;
        for (int c = -r; c <= r && !hit; ++c) hit = map_[at(row, WrapColumn(j + c, bx_))] == kSet;
      }
      if (hit) work[at(k, j)] = kSet;
    }
  }

  for (int i = 0; i < by_; ++i) {
    for (int j = 0; j < bx_; ++j) map_[at(i, j)] = work[at(i + r, j)];
  }

  // Erosion reads only the work map.
  for (int i = 0; i < by_; ++i) {
    for (int j = 0; j < bx_; ++j) {
      if (map_[at(i, j)] != kSet) continue;
      bool quietNear = false;
      for (int a = -r; a <= r && !quietNear; ++a) {
        // The padding rows hold dilated copies of edge rows, so a block on the top or bottom edge
        // is not eroded away.
        for (int c = -r; c <= r && !quietNear; ++c) quietNear = work[at(i + r + a, WrapColumn(j + c, bx_))] == 0;
      }
      if (quietNear) map_[at(i, j)] = 0;
    }
  }
}

void Detector::RemoveSmallRegions() {
  // With minimalSize 1 or less every region is large enough, so labelling is skipped.
  if (params_.minimalSize <= 1) return;
  Label();
  for (size_t cell = 0; cell < map_.size(); ++cell) {
    const int label = labels_[cell];
    // Label 0 marks cells without motion and is never removed; histogram_[0] counts them.
    if (label > 0 && histogram_[static_cast<size_t>(label)] < params_.minimalSize) map_[cell] = 0;
  }
}

// Labels the map as it stands now, after the size filter of the last frame.
int Detector::CountRegions() { return Label(); }

// Regions are numbered in row-major order of their first block and filled wave by wave with
// 4-neighbourhood (left, right, up, down); no edge wraps.
int Detector::Label() {
  std::fill(labels_.begin(), labels_.end(), 0);
  const auto at = [this](int row, int column) {
    return static_cast<size_t>(row) * static_cast<size_t>(bx_) + static_cast<size_t>(column);
  };
  constexpr int kNeighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};  // {row, column} steps

  int regions = 0;
  for (int i = 0; i < by_; ++i) {
    for (int j = 0; j < bx_; ++j) {
      if (map_[at(i, j)] != kSet || labels_[at(i, j)] != 0) continue;
      ++regions;
      labels_[at(i, j)] = regions;
      // Breadth-first fill: each wave holds the cells labelled in the previous step.
      std::vector<std::pair<int, int>> wave{{i, j}};
      std::vector<std::pair<int, int>> nextWave;
      while (!wave.empty()) {
        nextWave.clear();
        for (const auto& [row, column] : wave) {
          for (const auto& step : kNeighbours) {
            const int nr = row + step[0];
            const int nc = column + step[1];
            // Unlike closing, labelling does not wrap columns, so edge-touching regions stay
            // separate.
            if (nr < 0 || nr >= by_ || nc < 0 || nc >= bx_) continue;
            if (map_[at(nr, nc)] != kSet || labels_[at(nr, nc)] != 0) continue;
            labels_[at(nr, nc)] = regions;
            nextWave.emplace_back(nr, nc);
          }
        }
        std::swap(wave, nextWave);
      }
    }
  }

  // One count per label plus entry 0 for unlabelled cells.
  histogram_.assign(static_cast<size_t>(regions) + 1, 0);
  for (const int label : labels_) ++histogram_[static_cast<size_t>(label)];
  return regions;
}

std::vector<uint8_t> GreyFromBgr(const uint8_t* bgr, int width, int height, int stride, bool small,
                                 int& outWidth, int& outHeight) {
  // A stride below 3 * width would make rows overlap.
  if (bgr == nullptr || width <= 0 || height <= 0 || stride < 3 * width) {
    throw std::invalid_argument("BGR frame needs a positive size and a stride of at least 3 * width");
  }
  int e = 1;
  if (small) e = width >= 640 ? 4 : (width >= 320 ? 2 : 1);
  outWidth = width / e;
  outHeight = height / e;

  std::vector<uint8_t> grey(PixelCount(outWidth, outHeight));
  for (int y = 0; y < outHeight; ++y) {
    // The frame's real row stride, padding included, locates row y * e.
    const uint8_t* row = bgr + static_cast<size_t>(y) * static_cast<size_t>(e) * static_cast<size_t>(stride);
    for (int x = 0; x < outWidth; ++x) {
      // Keeps every e-th pixel of every e-th row; skipped pixels are not averaged in.
      const uint8_t* px = row + static_cast<size_t>(x) * static_cast<size_t>(e) * 3;
      grey[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] =
          static_cast<uint8_t>((px[0] + px[1] + px[2]) / 3);
    }
  }
  return grey;
}

}  // namespace korvan::reference
