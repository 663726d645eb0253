#pragma once
// The compressor choice of the video log, "%scodec#_CAM.sav" in the station directory: a
// 44-byte options record, then its format block and its parameter block. Fields are
// little-endian double words:
//
//   0 stream type ('vids')  4 handler ('MJPG' or 'DIB ')  8 key-frame interval  12 quality
//   16 bytes per second  20 flags  24 format pointer  28 format size  32 parameter pointer
//   36 parameter size  40 interleave interval
//
// The two pointers mean nothing on disk. A file is valid only when its length is exactly 44 plus
// both block sizes and it names a compressor this station has.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/avi_writer.h"

namespace korvan {

inline constexpr const char* kCodecFileTemplate = "%scodec#_CAM.sav";
inline constexpr std::size_t kCompressOptionsBytes = 44;
// Quality runs 0..10000 as in the options record; a JPEG quality is a hundredth of it.
inline constexpr std::uint32_t kMaxCodecQuality = 10000;
inline constexpr std::uint32_t kDefaultCodecQuality = 7500;

struct CompressOptions {
  std::uint32_t streamType = 0;
  std::uint32_t handler = 0;
  std::uint32_t keyFrameEvery = 1;
  std::uint32_t quality = kDefaultCodecQuality;
  std::uint32_t bytesPerSecond = 0;
  std::uint32_t flags = 0;
  std::uint32_t formatPointer = 0;
  std::uint32_t parametersPointer = 0;
  std::uint32_t interleaveEvery = 0;
  std::vector<std::uint8_t> format;
  std::vector<std::uint8_t> parameters;

  friend bool operator==(const CompressOptions&, const CompressOptions&) = default;
};

// The options of a choice made in the compressor dialog: every frame a key frame.
CompressOptions MakeCompressOptions(AviCompression compression, std::uint32_t quality = kDefaultCodecQuality);
// The writer's options for a valid record.
AviWriterOptions WriterOptionsFor(const CompressOptions& options);
AviCompression CompressionOf(const CompressOptions& options);

// The station's codec file with the camera suffix resolved.
std::string CodecFilePath();

enum class CodecFileResult { kLoaded, kMissing, kInvalid };
CodecFileResult LoadCodecFile(const std::string& path, CompressOptions& options, std::string* error = nullptr);
// Written through a temporary file renamed over `path`.
bool SaveCodecFile(const std::string& path, const CompressOptions& options, std::string* error = nullptr);

}  // namespace korvan
