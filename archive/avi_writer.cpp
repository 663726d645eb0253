#include "archive/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "archive/avi_layout.h"
#include "detect/little_endian.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

using namespace avi;

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Little-endian header bytes, appended field by field.
class CHeaderBytes {
 public:
  void U32(std::uint32_t value) {
    std::uint8_t bytes[4];
    le::PutU32(bytes, value);
    data_.insert(data_.end(), bytes, bytes + 4);
  }
  void U16(std::uint16_t value) {
    data_.push_back(static_cast<std::uint8_t>(value));
    data_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  const std::vector<std::uint8_t>& Data() const { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

std::uint32_t Handler(AviCompression compression) {
  return compression == AviCompression::kMotionJpeg ? kMjpg : kDib;
}

// The fixed header of an empty file; the sizes and counts are patched as frames come.
std::vector<std::uint8_t> MakeHeader(int width, int height, const AviWriterOptions& options) {
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  const bool jpeg = options.compression == AviCompression::kMotionJpeg;
  const std::uint32_t rate = options.rate == 0 ? kDefaultAviRate : options.rate;
  const std::uint32_t frameBytes = jpeg ? w * h * 3 : RawStride(w) * h;
  constexpr std::uint32_t strlSize = 4 + (8 + kStreamHeaderBytes) + (8 + kBitmapHeaderBytes);
  constexpr std::uint32_t hdrlSize = 4 + (8 + kMainHeaderBytes) + (8 + strlSize);
  static_assert(12 + 8 + hdrlSize == kMoviListAt);

  CHeaderBytes b;
  b.U32(kRiff);
  b.U32(kHeaderBytes - 8);
  b.U32(kAvi);
  b.U32(kList);
  b.U32(hdrlSize);
  b.U32(kHdrl);
  b.U32(kAvih);
  b.U32(kMainHeaderBytes);
  b.U32(1000000 / rate);                  // microseconds per frame
  b.U32(frameBytes * rate);               // most bytes per second
  b.U32(0);                               // padding granularity
  b.U32(0);                               // flags: the index comes at the close
  b.U32(0);                               // total frames
  b.U32(0);                               // initial frames
  b.U32(1);                               // streams
  b.U32(kSuggestedBufferSize);
  b.U32(w);
  b.U32(h);
  for (int i = 0; i < 4; ++i) b.U32(0);  // reserved
  b.U32(kList);
  b.U32(strlSize);
  b.U32(kStrl);
  b.U32(kStrh);
  b.U32(kStreamHeaderBytes);
  b.U32(kVids);
  b.U32(Handler(options.compression));
  b.U32(0);                 // flags
  b.U16(0);                 // priority
  b.U16(0);                 // language
  b.U32(0);                 // initial frames
  b.U32(1);                 // scale
  b.U32(rate);              // rate: rate / scale frames per second
  b.U32(0);                 // start
  b.U32(0);                 // length in frames
  b.U32(kSuggestedBufferSize);
  b.U32(0xFFFFFFFFu);       // quality: the codec's default
  b.U32(0);                 // sample size: frames differ in size
  b.U16(0);                 // frame rectangle
  b.U16(0);
  b.U16(static_cast<std::uint16_t>(w));
  b.U16(static_cast<std::uint16_t>(h));
  b.U32(kStrf);
  b.U32(kBitmapHeaderBytes);
  b.U32(kBitmapHeaderBytes);
  b.U32(w);
  b.U32(h);                 // positive: rows bottom-up
  b.U16(1);                 // planes
  b.U16(24);                // bits per pixel
  b.U32(jpeg ? kMjpg : kBiRgb);
  b.U32(frameBytes);
  for (int i = 0; i < 4; ++i) b.U32(0);  // resolution and palette
  b.U32(kList);
  b.U32(4);                 // the 'movi' list holds no frame yet
  b.U32(kMovi);
  return b.Data();
}

}  // namespace

CAviWriter::~CAviWriter() { Close(); }

bool CAviWriter::Create(const std::string& path, int width, int height, const AviWriterOptions& options,
                        std::string* error) {
  Close();
  // The frame rectangle holds 16-bit sizes; larger pictures are not worth a file format change.
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
    SetError(error, "no usable frame size for " + path);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    SetError(error, SystemError(("cannot create " + path).c_str()));
    return false;
  }
  fd_ = fd;
  path_ = path;
  options_ = options;
  options_.jpegQuality = std::clamp(options.jpegQuality, 1, 100);
  width_ = width;
  height_ = height;
  index_.clear();
  const std::vector<std::uint8_t> header = MakeHeader(width, height, options_);
  if (!WriteAt(0, header.data(), header.size(), error)) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(path.c_str());
    return false;
  }
  end_ = header.size();
  return true;
}

bool CAviWriter::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size, std::string* error) {
  while (size > 0) {
    const ssize_t done = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = ENOSPC;
      SetError(error, SystemError(("cannot write " + path_).c_str()));
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool CAviWriter::EncodeFrame(ConstBgrView frame, std::string* error) {
  chunk_.assign(8, 0);
  if (options_.compression == AviCompression::kMotionJpeg) {
    std::vector<std::uint8_t> jpeg;
    if (!EncodeJpeg(frame, options_.jpegQuality, jpeg, error)) return false;
    chunk_.insert(chunk_.end(), jpeg.begin(), jpeg.end());
  } else {
    const std::size_t stride = RawStride(static_cast<std::uint32_t>(width_));
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
    chunk_.resize(8 + stride * static_cast<std::size_t>(height_), 0);
    // Bitmap rows run bottom to top.
    for (int y = 0; y < height_; ++y) {
      std::memcpy(chunk_.data() + 8 + static_cast<std::size_t>(height_ - 1 - y) * stride, frame.Row(y), rowBytes);
    }
  }
  const std::size_t dataSize = chunk_.size() - 8;
  le::PutU32(chunk_.data(), options_.compression == AviCompression::kMotionJpeg ? kCompressedChunk : kRawChunk);
  le::PutU32(chunk_.data() + 4, static_cast<std::uint32_t>(dataSize));
  if (dataSize % 2 != 0) chunk_.push_back(0);  // chunks start on even offsets
  return true;
}

AviWriteResult CAviWriter::Write(ConstBgrView frame, std::string* error) {
  if (!IsOpen()) {
    SetError(error, "no AVI file is open");
    return AviWriteResult::kFailed;
  }
  if (frame.Empty() || frame.width != width_ || frame.height != height_) {
    SetError(error, "the frame's size differs from the file's");
    return AviWriteResult::kFailed;
  }
  if (!EncodeFrame(frame, error)) return AviWriteResult::kFailed;
  // Room for this chunk and, at the close, the index entries of every frame with this one.
  const std::uint64_t indexBytes = 8 + std::uint64_t{kIndexEntryBytes} * (index_.size() + 1);
  if (end_ + chunk_.size() + indexBytes > options_.maxBytes) return AviWriteResult::kFull;
  if (!WriteAt(end_, chunk_.data(), chunk_.size(), error)) {
    // Whatever part of the chunk reached the disk lies past the sizes in the header; cut it off
    // so that the file ends with its last whole frame.
    [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(end_));
    return AviWriteResult::kFailed;
  }
  index_.push_back({static_cast<std::uint32_t>(end_ - kMoviFourCcAt), le::GetU32(chunk_.data() + 4)});
  end_ += chunk_.size();
  // The header follows the frame: a reader never sees a count of frames the file lacks.
  if (!PatchHeader(0, end_, error)) return AviWriteResult::kFailed;
  return AviWriteResult::kWritten;
}

bool CAviWriter::PatchHeader(std::uint32_t flags, std::uint64_t riffEnd, std::string* error) {
  const auto put = [this, error](std::uint32_t at, std::uint32_t value) {
    std::uint8_t bytes[4];
    le::PutU32(bytes, value);
    return WriteAt(at, bytes, 4, error);
  };
  const auto frames = static_cast<std::uint32_t>(index_.size());
  return put(kMoviSizeAt, static_cast<std::uint32_t>(end_ - kMoviFourCcAt)) && put(kAvihFramesAt, frames) &&
         put(kStrhLengthAt, frames) && put(kAvihFlagsAt, flags) &&
         put(kRiffSizeAt, static_cast<std::uint32_t>(riffEnd - 8));
}

bool CAviWriter::Close(std::string* error) {
  if (!IsOpen()) return true;
  std::vector<std::uint8_t> idx(8 + std::size_t{kIndexEntryBytes} * index_.size());
  le::PutU32(idx.data(), kIdx1);
  le::PutU32(idx.data() + 4, static_cast<std::uint32_t>(idx.size() - 8));
  const std::uint32_t chunkId =
      options_.compression == AviCompression::kMotionJpeg ? kCompressedChunk : kRawChunk;
  for (std::size_t i = 0; i < index_.size(); ++i) {
    std::uint8_t* entry = idx.data() + 8 + i * kIndexEntryBytes;
    le::PutU32(entry, chunkId);
    le::PutU32(entry + 4, kAviifKeyFrame);
    le::PutU32(entry + 8, index_[i].offset);
    le::PutU32(entry + 12, index_[i].size);
  }
  bool ok = WriteAt(end_, idx.data(), idx.size(), error);
  if (ok) {
    // The RIFF list now ends after the index; the 'movi' list still ends with the last frame.
    ok = PatchHeader(kAvifHasIndex, end_ + idx.size(), error);
    if (!ok) {
      // Without the patched header the index lies outside the RIFF list: drop it again.
      [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(end_));
    }
  } else {
    [[maybe_unused]] const int cut = ::ftruncate(fd_, static_cast<off_t>(end_));
  }
  if (::close(fd_) != 0 && ok) {
    SetError(error, SystemError(("cannot close " + path_).c_str()));
    ok = false;
  }
  fd_ = -1;
  return ok;
}

}  // namespace korvan
