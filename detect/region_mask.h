#pragma once
// The mask of ignored regions: one byte per pixel of the grey detection image, non-zero meaning
// the pixel takes no part in detection. Kept across restarts in "mask.dat".
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

inline constexpr const char* kMaskFileName = "mask.dat";
inline constexpr std::uint8_t kMaskIgnored = 255;
inline constexpr std::uint8_t kMaskWatched = 0;
// Largest stored mask a file may describe (pixels); far beyond any detection image, small enough
// that a damaged or hostile header cannot make the station read a huge file.
inline constexpr std::int64_t kMaxStoredMaskPixels = std::int64_t{1} << 26;

class CRegionMask {
 public:
  // Replaces the mask by a zeroed width x height array; false (mask emptied) when a size is not
  // positive or too large to address.
  bool Reset(int width, int height);

  // Loads a stored mask into the current size, rescaling by nearest neighbour when the stored
  // size differs. False when the file is missing, its header is bad or its bytes are short; the
  // mask is then all 0. A stored size above kMaxStoredMaskPixels counts as a bad header. A file
  // that is there but not used is reported in one line saying why.
  bool Load(const std::string& fileName);

  // Writes width, height and the bytes, replacing the file whole; false, with any old file left
  // as it was, when the new one cannot be created or written.
  bool Save(const std::string& fileName) const;

  // Sets every byte of rows min(y0,y1) .. max(y0,y1)-1 and columns min(x0,x1) .. max(x0,x1)-1
  // to `value`; both points are first clamped into the image, so the far row and column are
  // never included.
  void FillRect(int x0, int y0, int x1, int y1, std::uint8_t value);
  void Clear();
  // Every byte b becomes 255 - b, so ignored and watched areas swap.
  void Invert();

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return bytes_.empty(); }
  std::uint8_t At(int x, int y) const { return bytes_[Index(x, y)]; }
  const std::uint8_t* Row(int y) const { return bytes_.data() + Index(0, y); }
  std::uint8_t* Row(int y) { return bytes_.data() + Index(0, y); }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace korvan
