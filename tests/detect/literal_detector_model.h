/*
 * LiteralDetectorModel keeps all its state in public vectors that the tests read after each frame.
 * The constructor turns the pixel mask into a per-block mask and sizes the per-block vectors.
 * Start must come before Process, because ProcessBlock reads and blends background. Each Process
 * call first handles every block, updating background, mean, noise and motion. Only after that
 * does it blend the frame into frameMemory, so every block compares against the previous frame's
 * memory. The closing and the minimal-size filter then rewrite motion in place.
 */
#pragma once
// A deliberately plain transcription of the detector rules: pixel by pixel, block by block, the
// closing with its square windows taken cell by cell and the labelling with its waves. Slow, but
// obviously right, so the fast detector is checked against it bit for bit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "detect/sensitivity_profile.h"

namespace korvan::test_support {

class LiteralDetectorModel {
 public:
  // bx_ and by_ count only whole blocks, so pixels to the right of bx_·bs_ or below by_·bs_ are
  // never examined.
  LiteralDetectorModel(const SensitivityProfile& p, int width, int height, std::vector<std::uint8_t> mask)
      : p_(p), w_(width), h_(height), bs_(p.blockSize), bx_(width / p.blockSize), by_(height / p.blockSize) {
    // A block is masked when any of its mask pixels is nonzero.
    blockMask_.assign(static_cast<std::size_t>(bx_ * by_), 0);
    for (int y = 0; y < by_ * bs_; ++y) {
      for (int x = 0; x < bx_ * bs_; ++x) {
        if (mask[static_cast<std::size_t>(y * w_ + x)] != 0)
          blockMask_[static_cast<std::size_t>((y / bs_) * bx_ + x / bs_)] = 255;
      }
    }
    frameMemory.assign(static_cast<std::size_t>(w_ * h_), 0);
    mean.assign(static_cast<std::size_t>(bx_ * by_), 0.0);
    noise.assign(static_cast<std::size_t>(bx_ * by_), 0.0);
    motion.assign(static_cast<std::size_t>(bx_ * by_), 0);
  }

  void Start(const std::vector<std::uint8_t>& frame) { background = frame; }

  void Process(const std::vector<std::uint8_t>& f) {
    for (int i = 0; i < by_; ++i) {
      for (int j = 0; j < bx_; ++j) ProcessBlock(f, i, j);
    }
    for (std::size_t k = 0; k < f.size(); ++k) {
      // Weighted mean with frameMemoryWeight on the old value, truncated by the cast; with weight
      // 2, new 100 and old 40 give (100 + 80) / 3 = 60.
      frameMemory[k] =
          static_cast<std::uint8_t>((f[k] + frameMemory[k] * p_.frameMemoryWeight) / (p_.frameMemoryWeight + 1));
    }
    // With bx_ = 0 there are no block columns, and Wrap would divide by zero.
    if (p_.closingRadius > 0 && bx_ > 0) Close();
    if (p_.minimalSize > 1) {
      Label();
      for (std::size_t k = 0; k < motion.size(); ++k) {
        // Motion cells in a component smaller than minimalSize are cleared; label 0 marks cells
        // without motion and is skipped.
        if (labels[k] != 0 && histogram[static_cast<std::size_t>(labels[k])] < p_.minimalSize) motion[k] = 0;
      }
    }
  }

  // Groups motion cells into 4-connected components by breadth-first waves, numbering from 1 in
  // row-major order of each component's first cell. The return value is the last number used, and
  // histogram[l] is the size of component l.
  int Label() {
    labels.assign(motion.size(), 0);
    int next = 0;
    for (int i = 0; i < by_; ++i) {
      for (int j = 0; j < bx_; ++j) {
        if (motion[Cell(i, j)] == 0 || labels[Cell(i, j)] != 0) continue;
        ++next;
        labels[Cell(i, j)] = next;
        std::vector<std::pair<int, int>> wave{{i, j}};
        while (!wave.empty()) {
          std::vector<std::pair<int, int>> nextWave;
          for (auto [ci, cj] : wave) {
            const std::pair<int, int> around[4] = {{ci, cj - 1}, {ci, cj + 1}, {ci - 1, cj}, {ci + 1, cj}};
            for (auto [ni, nj] : around) {
              if (ni < 0 || ni >= by_ || nj < 0 || nj >= bx_) continue;
              if (motion[Cell(ni, nj)] == 0 || labels[Cell(ni, nj)] != 0) continue;
              labels[Cell(ni, nj)] = next;
              nextWave.emplace_back(ni, nj);
            }
          }
          wave.swap(nextWave);
        }
      }
    }
    histogram.assign(static_cast<std::size_t>(next) + 1, 0);
    // histogram[0] counts the cells without motion.
    for (int l : labels) ++histogram[static_cast<std::size_t>(l)];
    return next;
  }

  std::vector<std::uint8_t> background;
  std::vector<std::uint8_t> frameMemory;
  std::vector<double> mean;
  std::vector<double> noise;
  std::vector<std::uint8_t> motion;
  std::vector<int> labels;
  std::vector<int> histogram;

 private:
  std::size_t Cell(int i, int j) const { return static_cast<std::size_t>(i * bx_ + j); }
  std::size_t Pixel(int y, int x) const { return static_cast<std::size_t>(y * w_ + x); }
  // Wraps a column index around the row, so the closing treats the left and right edges as
  // neighbours.
  int Wrap(int j) const { return ((j % bx_) + bx_) % bx_; }

  void ProcessBlock(const std::vector<std::uint8_t>& f, int i, int j) {
    const std::size_t c = Cell(i, j);
    // A masked block never has motion and skips every update, so its background, mean and noise
    // stay as they were.
    if (blockMask_[c] != 0) {
      motion[c] = 0;
      return;
    }
    int sf = 0;
    int sb = 0;
    for (int y = i * bs_; y < (i + 1) * bs_; ++y) {
      for (int x = j * bs_; x < (j + 1) * bs_; ++x) {
        sf += std::abs(f[Pixel(y, x)] - frameMemory[Pixel(y, x)]);
        sb += std::abs(f[Pixel(y, x)] - background[Pixel(y, x)]);
      }
    }
    // sf and sb are integers and bs_·bs_ is an int, so the division truncates and dF and dB hold
    // whole numbers.
    const double dF = sf / (bs_ * bs_);
    const double dB = sb / (bs_ * bs_);
    // With dF = 0, a is 1 and the background moves halfway to the frame; the larger the change
    // from the frame memory, the smaller a gets and the less the background adapts.
    const double a = 1.0 / (p_.backgroundAdaptation * dF + 1.0);
    for (int y = i * bs_; y < (i + 1) * bs_; ++y) {
      for (int x = j * bs_; x < (j + 1) * bs_; ++x) {
        auto& b = background[Pixel(y, x)];
        // Blends, adds 0.5 and truncates; with a = 1, frame 100 and background 50: (100 + 50.5) /
        // 2 = 75.25, which becomes 75.
        b = static_cast<std::uint8_t>(static_cast<int>((a * f[Pixel(y, x)] + (b + 0.5)) / (a + 1.0)));
      }
    }
    // mean tracks dB, with noiseAdaptationWeight as the weight on the old mean; d is how far this
    // frame strays from it.
    mean[c] = (p_.noiseAdaptationWeight * mean[c] + dB) / (p_.noiseAdaptationWeight + 1);
    const double d = std::fabs(mean[c] - dB);
    if (noise[c] < d) {
      // Noise rises towards d with weight learning and decays with weight forgetting, so the two
      // can follow different speeds.
      noise[c] = (p_.learning * noise[c] + d) / (p_.learning + 1);
    } else {
      noise[c] = (p_.forgetting * noise[c] + d) / (p_.forgetting + 1);
    }
    // Motion needs both a background difference above backgroundThreshold and a deviation d that
    // exceeds noise by more than noiseThreshold.
    if (!(dB > p_.backgroundThreshold && noise[c] + p_.noiseThreshold < d)) {
      motion[c] = 0;
      return;
    }
    if (p_.lightInvariance <= 0) {
      motion[c] = 255;
      return;
    }
    std::vector<double> ratios;
    double sum = 0;
    for (int y = i * bs_; y < (i + 1) * bs_; ++y) {
      for (int x = j * bs_; x < (j + 1) * bs_; ++x) {
        // The ratios use the background already blended with this frame.
        ratios.push_back(static_cast<double>(f[Pixel(y, x)]) / background[Pixel(y, x)]);
        sum += ratios.back();
      }
    }
    const double mu = sum / (bs_ * bs_);
    double squares = 0;
    for (double r : ratios) squares += (mu - r) * (mu - r);
    // The square root of the summed squared deviations, not divided by the pixel count. An even
    // change in light gives equal ratios and so 0, which counts as no motion.
    motion[c] = std::sqrt(squares) > p_.lightInvariance ? 255 : 0;
  }

  // Dilation followed by erosion with a (2r+1)-square window. The work grid has r extra rows above
  // and below, so cells past the top or bottom can be set by the dilation and then read by the
  // erosion, while columns wrap around.
  void Close() {
    const int r = p_.closingRadius;
    const int rows = by_ + 2 * r;
    std::vector<std::uint8_t> work(static_cast<std::size_t>(rows * bx_), 0);
    for (int i = 0; i < by_; ++i) {
      for (int j = 0; j < bx_; ++j) work[static_cast<std::size_t>((i + r) * bx_ + j)] = motion[Cell(i, j)];
    }
    for (int k = 0; k < rows; ++k) {
      for (int j = 0; j < bx_; ++j) {
        auto& cell = work[static_cast<std::size_t>(k * bx_ + j)];
        if (cell != 0) continue;
        for (int a = -r; a <= r && cell == 0; ++a) {
          const int mi = k - r + a;
          // The dilation reads only real rows of motion, so padding rows are set only by motion
          // within r rows of them.
          if (mi < 0 || mi >= by_) continue;
          for (int c = -r; c <= r; ++c) {
            if (motion[Cell(mi, Wrap(j + c))] == 255) {
              cell = 255;
              break;
            }
          }
        }
      }
    }
    for (int i = 0; i < by_; ++i) {
      for (int j = 0; j < bx_; ++j) motion[Cell(i, j)] = work[static_cast<std::size_t>((i + r) * bx_ + j)];
    }
    // The erosion keeps a dilated cell only when every cell of its window in work is set.
    for (int i = 0; i < by_; ++i) {
      for (int j = 0; j < bx_; ++j) {
        if (motion[Cell(i, j)] != 255) continue;
        bool hole = false;
        for (int a = -r; a <= r && !hole; ++a) {
          for (int c = -r; c <= r && !hole; ++c) {
            hole = work[static_cast<std::size_t>((i + r + a) * bx_ + Wrap(j + c))] == 0;
          }
        }
        if (hole) motion[Cell(i, j)] = 0;
      }
    }
  }

  SensitivityProfile p_;
  // Image width and height, block size, and the number of whole blocks across and down.
  int w_, h_, bs_, bx_, by_;
  std::vector<std::uint8_t> blockMask_;
};

}  // namespace korvan::test_support
