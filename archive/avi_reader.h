#pragma once
// Reads the frames of an AVI file of the video log, or of any AVI file with one uncompressed or
// Motion-JPEG video stream. The frames are found through the file's 'idx1' index, or, when it
// has none (the writer was killed) or the index does not match the file, by walking the 'movi'
// list up to the last whole chunk. Nothing the file says is trusted before it is checked
// against the file's real size.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan {

class CFrameImage;

// A file's frames are at most this large; anything larger is a damaged size.
inline constexpr std::uint32_t kMaxAviFrameBytes = 256u * 1024 * 1024;
// Frames beyond this many are not listed (a damaged file of tiny chunks would fill the memory).
inline constexpr std::size_t kMaxAviFrames = std::size_t{1} << 24;

class CAviReader {
 public:
  CAviReader() = default;
  ~CAviReader();
  CAviReader(const CAviReader&) = delete;
  CAviReader& operator=(const CAviReader&) = delete;

  // Opens `path` and finds its frames; false with a reason when it is no AVI file this reader
  // can show (no video stream, an unknown compression or bit depth, an unusable size).
  bool Open(const std::string& path, std::string* error = nullptr);
  // The same for a file already in memory (the fuzz target reads through here).
  bool OpenMemory(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
  void Close();

  bool IsOpen() const { return fd_ >= 0 || memory_ != nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(frames_.size()); }
  // Frames per second as rate / scale of the stream header.
  std::uint32_t Rate() const { return rate_; }
  std::uint32_t Scale() const { return scale_; }
  // The frames came from the file's 'idx1' rather than a walk of 'movi'.
  bool UsedIndex() const { return usedIndex_; }

  // Decodes frame `index` into `image` (top-down 24-bit rows, allocated at the file's size).
  // Uncompressed 24-bit rows are copied, 16-bit values expanded to five bits a colour, 8-bit
  // values read as grey levels.
  bool ReadFrame(std::uint32_t index, CFrameImage& image, std::string* error = nullptr);

 private:
  struct Frame {
    std::uint64_t offset;  // of the chunk's data
    std::uint32_t size;
  };
  bool Parse(std::string* error);
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) const;
  // ReadAt for the small chunk headers of a walk through the file: served from one large block
  // read ahead, so a file of tiny chunks (a zero-filled tail reads as empty chunks 8 bytes
  // apart) costs one system call per block rather than one per chunk.
  bool ReadHeaderAt(std::uint64_t offset, std::uint8_t* out, std::size_t size);
  // From an empty chunk (eight zero bytes) at `at`: the first offset in steps of eight, below
  // `end`, whose eight bytes are not all zero (or where fewer than eight remain). Stepping over
  // the empty chunks one by one finds the same place; a zero-filled tail is passed in one scan.
  std::uint64_t SkipEmptyChunks(std::uint64_t at, std::uint64_t end);
  bool ParseHeaderList(std::uint64_t at, std::uint64_t end, std::string* error);
  bool ParseStreamList(std::uint64_t at, std::uint64_t end);
  bool FramesFromIndex(std::uint64_t at, std::uint32_t size);
  void FramesFromMovi(std::uint64_t at, std::uint64_t end, int depth);
  bool IsFrameChunk(std::uint32_t id) const;
  bool DecodeRaw(const std::vector<std::uint8_t>& data, CFrameImage& image, std::string* error) const;

  int fd_ = -1;
  const std::uint8_t* memory_ = nullptr;
  std::uint64_t fileSize_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool bottomUp_ = true;
  std::uint32_t compression_ = 0;
  std::uint32_t bitCount_ = 0;
  std::uint32_t rate_ = 0;
  std::uint32_t scale_ = 1;
  bool haveStream_ = false;
  int videoStream_ = -1;  // number of the first video stream
  int streamCount_ = 0;
  std::uint64_t moviAt_ = 0;  // of the 'movi' fourcc
  std::uint64_t moviEnd_ = 0;
  bool usedIndex_ = false;
  std::vector<Frame> frames_;
  std::vector<std::uint8_t> buffer_;
  std::vector<std::uint8_t> block_;  // the bytes from blockAt_ on, for ReadHeaderAt
  std::uint64_t blockAt_ = 0;
};

}  // namespace korvan
