/*
 * Opens an AVI file from a descriptor or from memory, after which Parse walks the top-level
 * chunks. The 'hdrl' list gives the first video stream's size, depth, compression and rate, and
 * the walk also locates 'movi' and 'idx1'. Frames become offset and size pairs, taken from the
 * index when every frame entry matches a chunk header in the file, and otherwise from a walk of
 * 'movi'. Chunk headers are read through ReadHeaderAt's read-ahead block, while frame data goes
 * through ReadAt into buffer_ for ReadFrame to decode one frame at a time. Close resets every
 * field, so one object can be reopened.
 */
#include "archive/avi_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "archive/avi_layout.h"
#include "detect/little_endian.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/file_bytes.h"

namespace korvan {
namespace {

using namespace avi;

// A null `error` simply drops the text.
void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// Nested 'rec ' lists deeper than this are damage, not structure.
constexpr int kMaxListDepth = 4;
// How much a walk through the chunks reads at once: a page after a jump over a large chunk (a
// frame's data is never read for its header's sake), a large block while the chunks are small.
constexpr std::size_t kHeaderPageBytes = 4096;
constexpr std::size_t kHeaderBlockBytes = 256 * 1024;

// The compression fourcc is accepted in both spellings, 'MJPG' and 'mjpg'.
bool IsMotionJpeg(std::uint32_t compression) {
  return compression == kMjpg || compression == FourCc('m', 'j', 'p', 'g');
}

}  // namespace

CAviReader::~CAviReader() { Close(); }

// Restores the default state. memory_ is only borrowed, so nothing is freed for it, and the bytes
// given to OpenMemory must outlive their use here.
void CAviReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  memory_ = nullptr;
  fileSize_ = 0;
  width_ = height_ = 0;
  bottomUp_ = true;
  compression_ = bitCount_ = rate_ = 0;
  scale_ = 1;
  haveStream_ = false;
  videoStream_ = -1;
  streamCount_ = 0;
  moviAt_ = moviEnd_ = 0;
  usedIndex_ = false;
  frames_.clear();
  block_.clear();
  blockAt_ = 0;
}

bool CAviReader::Open(const std::string& path, std::string* error) {
  Close();
  int fd = -1;
  std::string reason;
  // OpenRegularFile's own reason is kept; a generic one is made only when it gave none.
  if (OpenRegularFile(path, fd, &reason) != FileReadResult::kRead) {
    SetError(error, reason.empty() ? "cannot open " + path : reason);
    return false;
  }
  // The size comes from seeking to the end. All later reads use pread, so the file position left
  // here does not matter.
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) {
    ::close(fd);
    SetError(error, "cannot read " + path);
    return false;
  }
  fd_ = fd;
  fileSize_ = static_cast<std::uint64_t>(size);
  if (!Parse(error)) {
    if (error != nullptr) *error = path + ": " + *error;
    Close();
    return false;
  }
  return true;
}

bool CAviReader::OpenMemory(std::span<const std::uint8_t> bytes, std::string* error) {
  Close();
  // An empty span may carry a null data pointer. Pointing at a static byte keeps IsOpen true, and
  // Parse then fails on its 12-byte header read.
  static const std::uint8_t kNothing = 0;
  memory_ = bytes.empty() ? &kNothing : bytes.data();
  fileSize_ = bytes.size();
  if (!Parse(error)) {
    Close();
    return false;
  }
  return true;
}

bool CAviReader::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
  // The test is written as size > fileSize_ - offset so that offset + size cannot overflow. For
  // example, with fileSize_ 100, offset 90 and size 20, the read fails because 20 > 10.
  if (offset > fileSize_ || size > fileSize_ - offset) return false;
  if (size == 0) return true;
  if (memory_ != nullptr) {
    std::memcpy(out, memory_ + offset, size);
    return true;
  }
  // pread may return fewer bytes than asked, so the loop goes on until all bytes have arrived. A
  // return of 0 at the end of the file, or an error, gives false.
  while (size > 0) {
    const ssize_t done = ::pread(fd_, out, size, static_cast<off_t>(offset));
    if (done <= 0) return false;
    out += done;
    size -= static_cast<std::size_t>(done);
    offset += static_cast<std::uint64_t>(done);
  }
  return true;
}

bool CAviReader::ReadHeaderAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (memory_ != nullptr) return ReadAt(offset, out, size);
  if (offset > fileSize_ || size > fileSize_ - offset) return false;
  const bool inBlock = offset >= blockAt_ && offset - blockAt_ + size <= block_.size();
  if (!inBlock) {
    // A read that starts no more than one page past the block's end counts as moving forward and
    // fetches 256 KiB; the first read, or a jump further on, fetches only 4 KiB. For example, with
    // a block at 1000 of 4096 bytes, a read at 6000 is at most 9192 and so loads 256 KiB from
    // 6000.
    const bool sequential =
        !block_.empty() && offset >= blockAt_ && offset <= blockAt_ + block_.size() + kHeaderPageBytes;
    const std::size_t want = std::max(sequential ? kHeaderBlockBytes : kHeaderPageBytes, size);
    // The range test above makes length at least `size`, while the clamp to the file's end keeps
    // reads near the end possible.
    const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(want, fileSize_ - offset));
    block_.resize(length);
    if (!ReadAt(offset, block_.data(), length)) {
      // The block is emptied after a failed read so that stale bytes are never served at the old
      // blockAt_.
      block_.clear();
      return false;
    }
    blockAt_ = offset;
  }
  std::memcpy(out, block_.data() + (offset - blockAt_), size);
  return true;
}

std::uint64_t CAviReader::SkipEmptyChunks(std::uint64_t at, std::uint64_t end) {
  std::uint8_t probe[8];
  // Each round loads a block at `at` and scans whatever that block covers, or the whole memory,
  // eight bytes at a time. When the block is used up, the reload at the new `at` counts as
  // sequential and gets a large block.
  while (at + 8 <= end && ReadHeaderAt(at, probe, sizeof probe)) {
    // What ReadHeaderAt holds now covers `at`: scan it.
    const std::uint8_t* bytes = memory_ != nullptr ? memory_ : block_.data();
    const std::uint64_t first = memory_ != nullptr ? 0 : blockAt_;
    const std::uint64_t limit = std::min(end, first + (memory_ != nullptr ? fileSize_ : block_.size()));
    for (; at + 8 <= limit; at += 8) {
      std::uint64_t word = 0;
      // memcpy avoids an unaligned read. The word is only compared with zero, so byte order does
      // not matter.
      std::memcpy(&word, bytes + (at - first), sizeof word);
      if (word != 0) return at;
    }
  }
  return at;
}

bool CAviReader::Parse(std::string* error) {
  std::uint8_t head[12];
  // The RIFF size field is ignored; every walk is bounded by the real file size.
  if (!ReadAt(0, head, sizeof head) || le::GetU32(head) != kRiff || le::GetU32(head + 8) != kAvi) {
    SetError(error, "not an AVI file");
    return false;
  }
  std::uint64_t idx1At = 0;
  std::uint32_t idx1Size = 0;
  std::uint64_t at = 12;
  // Each step adds 8 + size plus one pad byte for an odd size. For example, a 13-byte chunk at 12
  // leads to 12 + 8 + 13 + 1 = 34.
  while (at + 8 <= fileSize_) {
    std::uint8_t chunk[12];
    if (!ReadHeaderAt(at, chunk, 8)) break;
    const std::uint32_t id = le::GetU32(chunk);
    const std::uint32_t size = le::GetU32(chunk + 4);
    // A run of zero bytes would otherwise be crossed one empty chunk per loop.
    if (id == 0 && size == 0) {
      at = SkipEmptyChunks(at, fileSize_);
      continue;
    }
    // dataEnd is clamped to the file, so an oversized 'hdrl' still bounds the walk inside it.
    const std::uint64_t dataEnd = std::min<std::uint64_t>(at + 8 + size, fileSize_);
    if (id == kList && ReadHeaderAt(at + 8, chunk + 8, 4)) {
      const std::uint32_t type = le::GetU32(chunk + 8);
      if (type == kHdrl && !ParseHeaderList(at + 12, dataEnd, error)) return false;
      if (type == kMovi) {
        moviAt_ = at + 8;
        // A size that cannot hold even the list's type was never filled in.
        moviEnd_ = size < 4 ? fileSize_ : dataEnd;
        // The walk stops here because the chunk's end is unknown, so nothing after it, 'idx1'
        // included, can be located.
        if (size < 4) break;
      }
    } else if (id == kIdx1) {
      idx1At = at + 8;
      // This is the part of 'idx1' actually present in the file, which may be less than its stated
      // size in a cut file.
      idx1Size = static_cast<std::uint32_t>(dataEnd - (at + 8));
    }
    at += 8 + std::uint64_t{size} + (size & 1u);
  }
  if (!haveStream_) {
    SetError(error, "no video stream");
    return false;
  }
  if (!PictureSizeUsable(width_, height_)) {
    SetError(error, "unusable frame size " + std::to_string(width_) + "x" + std::to_string(height_));
    return false;
  }
  // Raw means BI_RGB at exactly the three depths that DecodeRaw converts.
  const bool raw = compression_ == kBiRgb && (bitCount_ == 24 || bitCount_ == 16 || bitCount_ == 8);
  if (!raw && !IsMotionJpeg(compression_)) {
    SetError(error, "frames neither Motion-JPEG nor 8, 16 or 24-bit uncompressed");
    return false;
  }
  if (moviAt_ == 0) {
    SetError(error, "no 'movi' list");
    return false;
  }
  // FramesFromIndex may fail after it has already added frames, which is why the fallback clears
  // frames_ first.
  if (idx1At != 0 && FramesFromIndex(idx1At, idx1Size)) {
    usedIndex_ = true;
  } else {
    // No index: the writer may have died after a frame and before the sizes were brought up to
    // date, so every whole chunk up to the end of the file counts.
    frames_.clear();
    // With an index present, the walk stops at the stated end of 'movi' so that 'idx1' is not read
    // as frame chunks; without one, it runs to the file's end.
    FramesFromMovi(moviAt_ + 4, idx1At == 0 ? fileSize_ : moviEnd_, 0);
  }
  return true;
}

// Counts every 'strl' list, so the number of the first video stream, which frame chunk ids carry,
// is known. Other chunks, 'avih' included, are passed over.
bool CAviReader::ParseHeaderList(std::uint64_t at, std::uint64_t end, std::string* error) {
  while (at + 8 <= end) {
    std::uint8_t chunk[12];
    if (!ReadHeaderAt(at, chunk, 8)) break;
    const std::uint32_t id = le::GetU32(chunk);
    const std::uint32_t size = le::GetU32(chunk + 4);
    const std::uint64_t dataEnd = std::min<std::uint64_t>(at + 8 + size, end);
    if (id == kList && ReadHeaderAt(at + 8, chunk + 8, 4) && le::GetU32(chunk + 8) == kStrl) {
      // A damaged stream header fails the whole open, while unknown chunks are only skipped.
      if (!ParseStreamList(at + 12, dataEnd)) {
        SetError(error, "damaged stream header");
        return false;
      }
      ++streamCount_;
    }
    at += 8 + std::uint64_t{size} + (size & 1u);
  }
  return true;
}

// `video` carries the stream type from 'strh' to the 'strf' that follows it. A 'strf' before any
// 'strh', or one of a non-video stream, is ignored.
bool CAviReader::ParseStreamList(std::uint64_t at, std::uint64_t end) {
  bool video = false;
  while (at + 8 <= end) {
    std::uint8_t chunk[8];
    if (!ReadHeaderAt(at, chunk, 8)) break;
    const std::uint32_t id = le::GetU32(chunk);
    const std::uint32_t size = le::GetU32(chunk + 4);
    // Once a video stream has been found, later streams' 'strh' is skipped, so `video` stays false
    // for them and their 'strf' is ignored.
    if (id == kStrh && !haveStream_) {
      std::uint8_t strh[kStreamHeaderBytes];
      // Only the first 36 bytes are read: the type at 0, the scale at 20 and the rate at 24.
      if (size < 36 || !ReadHeaderAt(at + 8, strh, 36)) return false;
      video = le::GetU32(strh) == kVids;
      if (video) {
        scale_ = le::GetU32(strh + 20);
        rate_ = le::GetU32(strh + 24);
        // A zero scale becomes 1, so rate / scale cannot divide by zero.
        if (scale_ == 0) scale_ = 1;
      }
    } else if (id == kStrf && video) {
      std::uint8_t bih[kBitmapHeaderBytes];
      if (size < kBitmapHeaderBytes || !ReadHeaderAt(at + 8, bih, sizeof bih)) return false;
      const std::int32_t width = le::GetI32(bih + 4);
      const std::int32_t height = le::GetI32(bih + 8);
      // INT32_MIN has no positive counterpart in int32, so it is refused before it is negated.
      if (height == INT32_MIN) return false;
      width_ = width;
      height_ = height < 0 ? -height : height;
      // A positive height means bottom-up rows and a negative one top-down rows, with the
      // magnitude kept as the height.
      bottomUp_ = height > 0;
      bitCount_ = static_cast<std::uint32_t>(bih[14] | (bih[15] << 8));
      compression_ = le::GetU32(bih + 16);
      haveStream_ = true;
      // The stream's number is its position among the 'strl' lists; streamCount_ is incremented
      // only after this call returns.
      videoStream_ = streamCount_;
      return true;
    }
    at += 8 + std::uint64_t{size} + (size & 1u);
  }
  return true;
}

bool CAviReader::IsFrameChunk(std::uint32_t id) const {
  // A frame chunk id is the stream number as two decimal digits followed by 'dc' or 'db', so
  // stream 3 gives '03dc' or '03db'. Numbers above 99 have no such id.
  if (videoStream_ < 0 || videoStream_ > 99) return false;
  const char tens = static_cast<char>('0' + videoStream_ / 10);
  const char ones = static_cast<char>('0' + videoStream_ % 10);
  return id == FourCc(tens, ones, 'd', 'c') || id == FourCc(tens, ones, 'd', 'b');
}

// Entries of other streams are skipped. Each frame entry must point at a chunk header with the
// same id and length that lies wholly inside the file, or the whole index is refused.
bool CAviReader::FramesFromIndex(std::uint64_t at, std::uint32_t size) {
  const std::uint32_t count = size / kIndexEntryBytes;
  std::vector<std::uint8_t> entries(std::size_t{count} * kIndexEntryBytes);
  if (!ReadAt(at, entries.data(), entries.size())) return false;
  frames_.clear();
  // Offsets count from the 'movi' fourcc in most files and from the file's start in some; the
  // first frame entry tells which.
  std::uint64_t base = moviAt_;
  bool baseKnown = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = entries.data() + std::size_t{i} * kIndexEntryBytes;
    const std::uint32_t id = le::GetU32(entry);
    if (!IsFrameChunk(id)) continue;
    const std::uint32_t offset = le::GetU32(entry + 8);
    const std::uint32_t length = le::GetU32(entry + 12);
    const auto matches = [&](std::uint64_t from) {
      std::uint8_t head[8];
      return ReadHeaderAt(from + offset, head, 8) && le::GetU32(head) == id && le::GetU32(head + 4) == length &&
             from + offset + 8 + length <= fileSize_;
    };
    if (!baseKnown) {
      // When the first frame entry does not match counted from 'movi', the offsets are taken from
      // the file's start instead. If that fails as well, the check below refuses the index.
      if (!matches(base)) base = 0;
      baseKnown = true;
    }
    if (!matches(base) || length > kMaxAviFrameBytes) return false;
    // Empty frames are dropped, and the list stops growing at kMaxAviFrames, but later entries are
    // still checked.
    if (length != 0 && frames_.size() < kMaxAviFrames) frames_.push_back({base + offset + 8, length});
  }
  return true;
}

// Walks the frames recursively, descending into 'rec ' lists up to kMaxListDepth levels deep.
void CAviReader::FramesFromMovi(std::uint64_t at, std::uint64_t end, int depth) {
  while (at + 8 <= end) {
    std::uint8_t chunk[12];
    if (!ReadHeaderAt(at, chunk, 8)) return;
    const std::uint32_t id = le::GetU32(chunk);
    const std::uint32_t size = le::GetU32(chunk + 4);
    if (id == 0 && size == 0) {
      at = SkipEmptyChunks(at, end);
      continue;
    }
    // Unlike Parse, this does not clamp dataEnd, so a chunk that reaches past `end` ends the walk.
    const std::uint64_t dataEnd = at + 8 + std::uint64_t{size};
    if (dataEnd > end) return;  // a chunk cut short: the frames before it are all there is
    if (id == kList && depth < kMaxListDepth && size >= 4 && ReadHeaderAt(at + 8, chunk + 8, 4) &&
        le::GetU32(chunk + 8) == kRec) {
      FramesFromMovi(at + 12, dataEnd, depth + 1);
    } else if (IsFrameChunk(id) && size != 0 && size <= kMaxAviFrameBytes && frames_.size() < kMaxAviFrames) {
      frames_.push_back({at + 8, size});
    }
    at = dataEnd + (size & 1u);
  }
}

bool CAviReader::ReadFrame(std::uint32_t index, CFrameImage& image, std::string* error) {
  if (!IsOpen() || index >= frames_.size()) {
    SetError(error, "no frame " + std::to_string(index));
    return false;
  }
  const Frame& frame = frames_[index];
  // buffer_ is reused from frame to frame.
  buffer_.resize(frame.size);
  if (!ReadAt(frame.offset, buffer_.data(), frame.size)) {
    SetError(error, "cannot read frame " + std::to_string(index));
    return false;
  }
  if (IsMotionJpeg(compression_)) {
    if (!DecodeJpeg(buffer_, image, error)) return false;
    // A decoded JPEG must have the size given in 'strf'; otherwise the image is freed before false
    // is returned.
    if (image.Width() != width_ || image.Height() != height_) {
      SetError(error, "frame " + std::to_string(index) + " is not of the file's size");
      image.Free();
      return false;
    }
    return true;
  }
  return DecodeRaw(buffer_, image, error);
}

bool CAviReader::DecodeRaw(const std::vector<std::uint8_t>& data, CFrameImage& image, std::string* error) const {
  // Rows are padded to four bytes. For example, width 10 gives (160 + 31) / 32 * 4 = 20 bytes at
  // 16 bits, and (240 + 31) / 32 * 4 = 32 bytes at 24 bits.
  const std::size_t stride = RawStride(static_cast<std::uint32_t>(width_), bitCount_);
  // All rows are checked up front, so every row read below stays inside `data`.
  if (data.size() < stride * static_cast<std::size_t>(height_)) {
    SetError(error, "frame shorter than its rows");
    return false;
  }
  if (!image.Allocate(width_, height_)) {
    SetError(error, "out of memory");
    return false;
  }
  for (int y = 0; y < height_; ++y) {
    // Bottom-up files store the last row first, so output row y reads input row height - 1 - y.
    const std::uint8_t* in = data.data() + stride * static_cast<std::size_t>(bottomUp_ ? height_ - 1 - y : y);
    std::uint8_t* out = image.Row(y);
    if (bitCount_ == 24) {
      std::memcpy(out, in, static_cast<std::size_t>(width_) * 3);
    } else if (bitCount_ == 16) {
      for (int x = 0; x < width_; ++x, out += 3) {
        // Each little-endian 16-bit value yields three output bytes: bits 0-4, 5-9 and 10-14 in
        // that order, each moved to the top five bits.
        const unsigned value = in[2 * x] | (in[2 * x + 1] << 8);
        out[0] = static_cast<std::uint8_t>((value << 3) & 0xF8);
        out[1] = static_cast<std::uint8_t>((value >> 2) & 0xF8);
        out[2] = static_cast<std::uint8_t>((value >> 7) & 0xF8);
      }
    } else {
      // An 8-bit value is copied into all three bytes as a grey level; no palette is read.
      for (int x = 0; x < width_; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
    }
  }
  return true;
}

}  // namespace korvan
