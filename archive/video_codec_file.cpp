/*
 * Converts between a compressor choice, the codec file's options record and the AVI writer's
 * options. LoadCodecFile reads with a size cap and decodes the fields by offset into a local
 * record. It checks the block sizes, the exact length, the stream type and the handler, and only
 * then moves the record into the caller's options. SaveCodecFile writes the same layout and takes
 * both block sizes from the vectors it appends.
 */
#include "archive/video_codec_file.h"

#include <algorithm>

#include "archive/avi_layout.h"
#include "detect/little_endian.h"
#include "platform/file_bytes.h"
#include "detect/week_schedule.h"

namespace korvan {
namespace {

// Blocks larger than this are damage; real format blocks are a few dozen bytes.
constexpr std::uint32_t kMaxBlockBytes = 1024 * 1024;

// Handler 0 is accepted alongside the two named compressors.
bool KnownHandler(std::uint32_t handler) { return handler == avi::kMjpg || handler == avi::kDib || handler == 0; }

}  // namespace

CompressOptions MakeCompressOptions(AviCompression compression, std::uint32_t quality) {
  CompressOptions options;
  options.streamType = avi::kVids;
  options.handler = compression == AviCompression::kMotionJpeg ? avi::kMjpg : avi::kDib;
  // Quality is capped at 10000, so a dialog value of 12000 is stored as 10000.
  options.quality = std::min(quality, kMaxCodecQuality);
  return options;
}

AviCompression CompressionOf(const CompressOptions& options) {
  // Handler 0, DIB and anything else not MJPG all map to uncompressed.
  return options.handler == avi::kMjpg ? AviCompression::kMotionJpeg : AviCompression::kUncompressed;
}

AviWriterOptions WriterOptionsFor(const CompressOptions& options) {
  AviWriterOptions writer;
  writer.compression = CompressionOf(options);
  // The min is repeated because a loaded record may hold any quality. For example 7500 gives JPEG
  // 75, 20000 is capped to 10000 and gives 100, and 50 gives 0, which is clamped up to 1.
  writer.jpegQuality = std::clamp(static_cast<int>(std::min(options.quality, kMaxCodecQuality) / 100), 1, 100);
  return writer;
}

// The codec file sits beside the schedules and is named the same way.
std::string CodecFilePath() { return ScheduleFilePath(kCodecFileTemplate); }

CodecFileResult LoadCodecFile(const std::string& path, CompressOptions& options, std::string* error) {
  std::vector<std::uint8_t> bytes;
  // The cap is the largest valid file: the 44-byte record plus two blocks of the maximum size. A
  // refused read counts as an invalid file.
  switch (ReadFileLimited(path, bytes, kCompressOptionsBytes + 2 * std::int64_t{kMaxBlockBytes}, error)) {
    case FileReadResult::kMissing: return CodecFileResult::kMissing;
    case FileReadResult::kRefused: return CodecFileResult::kInvalid;
    case FileReadResult::kRead: break;
  }
  const auto invalid = [&](const char* why) {
    if (error != nullptr) *error = path + ": " + why;
    return CodecFileResult::kInvalid;
  };
  if (bytes.size() < kCompressOptionsBytes) return invalid("shorter than its options record");
  const std::uint8_t* p = bytes.data();
  // Fields go into a local record, so the caller's options stay untouched on every failure path.
  CompressOptions read;
  read.streamType = le::GetU32(p);
  read.handler = le::GetU32(p + 4);
  read.keyFrameEvery = le::GetU32(p + 8);
  read.quality = le::GetU32(p + 12);
  read.bytesPerSecond = le::GetU32(p + 16);
  read.flags = le::GetU32(p + 20);
  read.formatPointer = le::GetU32(p + 24);
  // The two sizes are not kept in the record; the lengths of the loaded vectors carry them.
  const std::uint32_t formatSize = le::GetU32(p + 28);
  read.parametersPointer = le::GetU32(p + 32);
  const std::uint32_t parametersSize = le::GetU32(p + 36);
  read.interleaveEvery = le::GetU32(p + 40);
  // Each size is checked against 1 MiB before the sum is taken, so the sum cannot overflow. A
  // format block of 40 bytes and no parameters requires exactly 84 bytes.
  if (formatSize > kMaxBlockBytes || parametersSize > kMaxBlockBytes ||
      bytes.size() != kCompressOptionsBytes + formatSize + parametersSize) {
    return invalid("its length does not match its block sizes");
  }
  if (read.streamType != avi::kVids || !KnownHandler(read.handler)) return invalid("names no known compressor");
  // The format block starts right after the record, and the parameter block runs to the end of the
  // file.
  read.format.assign(p + kCompressOptionsBytes, p + kCompressOptionsBytes + formatSize);
  read.parameters.assign(p + kCompressOptionsBytes + formatSize, p + bytes.size());
  options = std::move(read);
  return CodecFileResult::kLoaded;
}

bool SaveCodecFile(const std::string& path, const CompressOptions& options, std::string* error) {
  std::vector<std::uint8_t> bytes(kCompressOptionsBytes);
  std::uint8_t* p = bytes.data();
  le::PutU32(p, options.streamType);
  le::PutU32(p + 4, options.handler);
  le::PutU32(p + 8, options.keyFrameEvery);
  le::PutU32(p + 12, options.quality);
  le::PutU32(p + 16, options.bytesPerSecond);
  le::PutU32(p + 20, options.flags);
  le::PutU32(p + 24, options.formatPointer);
  // Sizes come from the vectors, so a record whose sizes disagree with its blocks cannot be
  // written.
  le::PutU32(p + 28, static_cast<std::uint32_t>(options.format.size()));
  le::PutU32(p + 32, options.parametersPointer);
  le::PutU32(p + 36, static_cast<std::uint32_t>(options.parameters.size()));
  le::PutU32(p + 40, options.interleaveEvery);
  bytes.insert(bytes.end(), options.format.begin(), options.format.end());
  bytes.insert(bytes.end(), options.parameters.begin(), options.parameters.end());
  return WriteFileReplacing(path, bytes, error);
}

}  // namespace korvan
