#pragma once
// Writes one AVI file of the video log (layout in archive/avi_layout.h): frames go to the end of
// the 'movi' list as they come, and the sizes and frame counts of the header are brought up to
// date after every frame, so a file whose writer dies is readable up to its last whole frame.
// Close adds the 'idx1' index. One thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "image/bgr_view.h"

namespace korvan {

enum class AviCompression : std::uint32_t {
  kMotionJpeg = 0,    // every frame a JPEG picture
  kUncompressed = 1,  // 24-bit rows, bottom-up, padded to four bytes
};

// A file never grows past this: well below the 32-bit sizes of RIFF.
inline constexpr std::uint64_t kMaxAviFileBytes = std::uint64_t{1} << 30;
// Frames per second the file plays at when none is given.
inline constexpr std::uint32_t kDefaultAviRate = 5;

struct AviWriterOptions {
  AviCompression compression = AviCompression::kMotionJpeg;
  int jpegQuality = 75;                     // 1..100
  std::uint32_t rate = kDefaultAviRate;     // frames per second; 0 gives the default
  std::uint64_t maxBytes = kMaxAviFileBytes;  // the file with its index stays within this
};

enum class AviWriteResult {
  kWritten,
  kFull,    // the frame would take the file past its size limit: nothing written
  kFailed,  // not open, a frame of another size, an encoder or write error: nothing written
};

class CAviWriter {
 public:
  CAviWriter() = default;
  ~CAviWriter();
  CAviWriter(const CAviWriter&) = delete;
  CAviWriter& operator=(const CAviWriter&) = delete;

  // Creates `path` (replacing a file of that name) with the header for frames of width x
  // height. On failure no file is left behind and `error` says why.
  bool Create(const std::string& path, int width, int height, const AviWriterOptions& options,
              std::string* error = nullptr);
  // Appends `frame` (top-down rows) as the next key frame. A failed write cuts the file back to
  // its last whole frame, so the file stays readable.
  AviWriteResult Write(ConstBgrView frame, std::string* error = nullptr);
  // Writes the index and the final header; the file stays readable without its index when
  // that cannot be written (full disk). False when anything could not be written.
  bool Close(std::string* error = nullptr);

  bool IsOpen() const { return fd_ >= 0; }
  std::uint32_t Frames() const { return static_cast<std::uint32_t>(index_.size()); }
  std::uint64_t Bytes() const { return end_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Path() const { return path_; }

 private:
  struct IndexEntry {
    std::uint32_t offset;  // from the 'movi' fourcc
    std::uint32_t size;
  };
  bool EncodeFrame(ConstBgrView frame, std::string* error);
  bool PatchHeader(std::uint32_t flags, std::uint64_t riffEnd, std::string* error);
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size, std::string* error);

  int fd_ = -1;
  std::string path_;
  AviWriterOptions options_;
  int width_ = 0;
  int height_ = 0;
  std::uint64_t end_ = 0;  // end of the last whole frame
  std::vector<IndexEntry> index_;
  std::vector<std::uint8_t> chunk_;  // the chunk being written: header, data, pad
};

}  // namespace korvan
