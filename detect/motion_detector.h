#pragma once
// Block motion detector: decides frame by frame which square blocks of a grey image show motion.
// It keeps a slow background and a fast frame memory, learns each block's normal noise, can tell
// a uniform lighting change from a real one, closes small gaps in the block map and drops regions
// smaller than a minimum size. Results must stay bit-for-bit the same on every build, so this
// code is compiled without floating-point contraction and without fast-math.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "detect/profile_schedule.h"
#include "detect/region_mask.h"
#include "detect/sensitivity_profile.h"
#include "image/grey_view.h"

namespace korvan {

inline constexpr std::uint8_t kMotion = 255;
inline constexpr std::uint8_t kQuiet = 0;

class CMotionDetector {
 public:
  // Parameters of "level 4 (Medium light)", the built-in profiles with the default windows and the
  // system clocks.
  CMotionDetector();
  // The same with a schedule of the caller's (tests drive its clocks by hand).
  explicit CMotionDetector(CProfileSchedule schedule);

  CMotionDetector(const CMotionDetector&) = delete;
  CMotionDetector& operator=(const CMotionDetector&) = delete;

  // The size of the grey pictures to come. Refused (0) while running. A new size replaces the
  // mask by a zeroed one and loads the mask file into it; the same size again does nothing. A
  // size that is not positive leaves the detector without one: Start refuses until the next.
  int SetPictureSize(int width, int height);

  // Applies the profile the schedule selects, allocates every buffer and seeds the background
  // from `picture`. 0 when the picture is not of the size set, or when memory runs out.
  int Start(const GreyView& picture);
  // Runs the detector on `picture`; 0 when not running or the picture is not of the size set.
  int ProcessFrame(const GreyView& picture);
  // Number of connected motion regions in the motion map; -1 when not running.
  int CountRegions();
  // Frees every buffer but the mask.
  void Stop();

  bool IsRunning() const { return running_.load(std::memory_order_acquire); }

  // The parameters in force. Block size and closing radius of the running detector are those of
  // the last Start (ActiveBlockSize, ActiveClosingRadius); a profile refresh that changes them
  // takes effect at the next Start.
  const SensitivityProfile& Parameters() const { return params_; }
  // Sets the parameters directly while stopped (Start then applies the schedule's selection);
  // false while running or when they are out of range.
  bool SetParameters(const SensitivityProfile& profile);
  int ActiveBlockSize() const { return blockSize_; }
  int ActiveClosingRadius() const { return closingRadius_; }

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BlocksX() const { return blocksX_; }
  int BlocksY() const { return blocksY_; }

  // Block maps, BlocksY() rows of BlocksX() bytes (empty when not running).
  const std::vector<std::uint8_t>& MotionMap() const { return motion_; }
  std::uint8_t MotionAt(int blockRow, int blockColumn) const { return motion_[BlockIndex(blockRow, blockColumn)]; }
  const std::vector<std::uint8_t>& BlockMask() const { return blockMask_; }
  // Region number of each motion block after the last labelling (0 = none).
  const std::vector<int>& LabelMap() const { return labels_; }

  // Reference images and block statistics, for diagnostics and comparison runs.
  const std::vector<std::uint8_t>& Background() const { return background_; }
  const std::vector<std::uint8_t>& FrameMemory() const { return frameMemory_; }
  const std::vector<double>& MeanDifference() const { return meanDiff_; }
  const std::vector<double>& Noise() const { return noise_; }

  // The mask of ignored regions. Editing is offered only while stopped with a picture size set;
  // EditableMask is nullptr otherwise.
  const CRegionMask& Mask() const { return mask_; }
  CRegionMask* EditableMask();
  // 1 when a mask was taken from the file; the mask is all 0 otherwise.
  int LoadMask(const std::string& fileName);
  int SaveMask(const std::string& fileName) const;
  // The camera's own mask file, which saves write: by default that of this process's camera in
  // the station directory. SetPictureSize reads it, or the shared "mask.dat" beside it while the
  // camera has no file of its own yet.
  void SetMaskFileName(std::string fileName) { maskFileName_ = std::move(fileName); }
  const std::string& MaskFileName() const { return maskFileName_; }

  // The profile schedule; its windows are edited only while stopped (EditableSchedule is nullptr
  // while running).
  const CProfileSchedule& Schedule() const { return schedule_; }
  CProfileSchedule* EditableSchedule() { return IsRunning() ? nullptr : &schedule_; }

 private:
  std::size_t BlockIndex(int blockRow, int blockColumn) const {
    return static_cast<std::size_t>(blockRow) * static_cast<std::size_t>(blocksX_) +
           static_cast<std::size_t>(blockColumn);
  }
  void ApplyProfile(const SensitivityProfile* profile);
  bool Allocate();
  void FreeBuffers();
  void BuildBlockMask();

  // True when `picture` has pixels of the size set.
  bool Fits(const GreyView& picture) const;
  template <typename Sum>
  void ProcessBlockRow(const GreyView& frame, int blockRow, std::vector<Sum>& frameDiff,
                       std::vector<Sum>& backgroundDiff);
  void UpdateBackgroundRows(const GreyView& frame, int blockRow);
  bool PassesLightTest(const GreyView& frame, int blockRow, int blockColumn);
  void UpdateFrameMemoryRows(const GreyView& frame, int firstRow, int endRow);
  void Close();
  int Label();
  void RemoveSmallRegions();

  CProfileSchedule schedule_;
  SensitivityProfile params_;
  CRegionMask mask_;
  std::string maskFileName_;

  int width_ = -1;
  int height_ = -1;

  // Geometry fixed at Start.
  int blockSize_ = 0;
  int closingRadius_ = 0;
  int blocksX_ = 0;
  int blocksY_ = 0;

  std::vector<std::uint8_t> blockMask_;
  std::vector<std::uint8_t> background_;
  std::vector<std::uint8_t> frameMemory_;
  std::vector<double> meanDiff_;
  std::vector<double> noise_;
  std::vector<double> ratios_;
  std::vector<std::uint8_t> motion_;
  std::vector<int> labels_;
  std::vector<int> histogram_;
  std::vector<int> fillQueue_;

  // Per-column work of one block row: difference sums (16 bits while a block column cannot
  // overflow them) and the coefficients of the fast background step.
  std::vector<std::uint16_t> columnFrameDiff16_;
  std::vector<std::uint16_t> columnBackgroundDiff16_;
  std::vector<std::uint32_t> columnFrameDiff32_;
  std::vector<std::uint32_t> columnBackgroundDiff32_;
  std::vector<std::int16_t> columnK_;
  std::vector<float> columnReciprocal_;
  // Per block of the row: candidate flag, and the weight of blocks that keep the double step.
  std::vector<std::uint8_t> candidates_;
  std::vector<std::uint8_t> exactStep_;
  std::vector<double> exactWeight_;

  // Closing: the work map with closingRadius_ extra rows above and below, and the window counts.
  std::vector<std::uint8_t> closingWork_;
  std::vector<std::uint8_t> closingRowHits_;
  std::vector<int> closingRowPrefix_;
  std::vector<int> closingColumnPrefix_;

  std::atomic<bool> running_{false};
};

}  // namespace korvan
