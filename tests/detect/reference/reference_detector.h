#pragma once

// A plain, unoptimised block motion detector that the tests use as the yardstick for the
// station's detector. Every step is written out in the order the station must follow, with
// simple buffers and no shortcuts, so that its results can be trusted bit for bit.

#include <cstdint>
#include <vector>

namespace korvan::reference {

struct Params {
  int blockSize = 14;
  int backgroundAdaptation = 6;
  int frameMemoryWeight = 10;
  double backgroundThreshold = 8.0;
  double lightInvariance = 2.0;
  int noiseAdaptationWeight = 10;
  int forgetting = 200;
  int learning = 12;
  double noiseThreshold = 10.0;
  int minimalSize = 2;
  int closingRadius = 0;
};

class Detector {
 public:
  // mask: width*height bytes, non-zero = pixel ignored, or empty for none.
  // seed: the grey image the background starts from (width*height bytes; all zero at a first start).
  // Throws std::invalid_argument for a non-positive size or block size and for buffers of the
  // wrong length.
  Detector(int width, int height, const Params& params, std::vector<uint8_t> mask,
           const std::vector<uint8_t>& seed);

  void ProcessFrame(const std::vector<uint8_t>& grey);  // one frame, width*height bytes
  int CountRegions();                                   // labels the current map, returns the region count
  int BX() const;
  int BY() const;
  const std::vector<uint8_t>& Map() const;  // BY*BX cells row-major, 0 or 255

 private:
  void ProcessBlock(int i, int j, const std::vector<uint8_t>& grey);
  bool PassesLightTest(int i, int j, const std::vector<uint8_t>& grey) const;
  void UpdateFrameMemory(const std::vector<uint8_t>& grey);
  void Close();
  void RemoveSmallRegions();
  int Label();

  int width_;
  int height_;
  Params params_;
  int bx_;
  int by_;
  std::vector<uint8_t> mask_;
  std::vector<uint8_t> blockMask_;
  std::vector<uint8_t> background_;
  std::vector<uint8_t> frameMemory_;
  std::vector<double> meanDiff_;
  std::vector<double> noise_;
  std::vector<uint8_t> map_;
  std::vector<int> labels_;
  std::vector<int> histogram_;
};

// Grey copy of a top-down BGR frame with the given row stride; `small` applies the scale rule
// (e = 4 for width >= 640, 2 for 320..639, 1 below), else e = 1. Output is (width/e) x (height/e)
// bytes (integer division); outWidth/outHeight receive that size. Each kept pixel is
// (blue + green + red) / 3 in integer arithmetic.
std::vector<uint8_t> GreyFromBgr(const uint8_t* bgr, int width, int height, int stride, bool small,
                                 int& outWidth, int& outHeight);

}  // namespace korvan::reference
