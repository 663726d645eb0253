/*
 * Reads uncompressed 24-bit bitmap files for the logo. ReadLayout checks the headers, and the
 * file's real length against them, before any pixel is read. Both the header-only check
 * (ReadBitmapLayout, CheckBitmap) and the full read (ReadLogoBitmap) go through it, on a file
 * opened by OpenForReading. Files are held in a unique_ptr whose deleter closes them, so every
 * early return closes the file.
 */
#include "image/logo_bitmap.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "support/messages.h"
#include "support/station_file.h"

namespace korvan {
namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kUncompressed = 0;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

bool Fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

bool ReadLayout(std::FILE* file, BitmapLayout& layout, std::string* error) {
  // The 14-byte file header is followed by the info header. Only its first 40 bytes are read; any
  // larger info header is stepped over by seeking to the pixel offset.
  std::array<std::uint8_t, kFileHeaderBytes + kInfoHeaderBytes> header{};
  if (std::fread(header.data(), 1, header.size(), file) != header.size()) {
    return Fail(error, "the file is too short for a bitmap header");
  }
  if (header[0] != 'B' || header[1] != 'M') return Fail(error, "the file is not a bitmap");
  const std::uint8_t* info = header.data() + kFileHeaderBytes;
  const std::uint32_t infoSize = Le32(info);
  const auto width = static_cast<std::int32_t>(Le32(info + 4));
  const auto height = static_cast<std::int32_t>(Le32(info + 8));
  const std::uint16_t bitCount = Le16(info + 14);
  const std::uint32_t compression = Le32(info + 16);
  if (infoSize < kInfoHeaderBytes) return Fail(error, "the bitmap header is of an old kind");
  if (bitCount != 24 || compression != kUncompressed) {
    return Fail(error, "the bitmap is not uncompressed 24 bits per pixel");
  }
  // The height is widened before its sign is dropped: -2^31 has no positive int.
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : std::int64_t{height};
  if (width <= 0 || rows <= 0 || width > kMaxLogoSide || rows > kMaxLogoSide) {
    return Fail(error, "the bitmap size is out of range");
  }
  const std::uint32_t pixelOffset = Le32(header.data() + 10);
  if (std::uint64_t{pixelOffset} < kFileHeaderBytes + std::uint64_t{infoSize}) {
    return Fail(error, "the bitmap's pixels start inside its header");
  }
  // Rows are padded to 4 bytes: a width of 5 gives 15 bytes, rounded up to 16. The width is at
  // most kMaxLogoSide here, so width * 3 fits an int.
  const int stride = (width * 3 + 3) & ~3;
  // Computed in 64 bits: an offset near 2^32 plus up to 8192 rows of 24576 bytes cannot wrap past
  // the file-size check.
  const std::uint64_t end = std::uint64_t{pixelOffset} + static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(rows);
  if (std::fseek(file, 0, SEEK_END) != 0) return Fail(error, "the bitmap cannot be read");
  const long fileSize = std::ftell(file);
  // Checked against the file's real length, so a header that claims more pixels than the file
  // holds is refused here and not midway through the read.
  if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) < end) {
    return Fail(error, "the bitmap file is shorter than its pixels");
  }
  // A positive height in the file means rows stored bottom-up; a negative one means top-down, with
  // its magnitude kept as the row count.
  layout = {width, static_cast<int>(rows), height > 0, pixelOffset, stride};
  return true;
}

// Only a regular file is read: a FIFO or a device named as the logo would block or never end.
File OpenForReading(const std::string& path, std::string* error) {
  std::string why;
  const int fd = OpenStationFile(path, &why);
  if (fd < 0) {
    if (error) *error = "the file cannot be opened: " + why;
    return File();
  }
  // On success the FILE takes over the descriptor and the unique_ptr closes both. On failure no
  // FILE owns it, so it is closed by hand.
  File file(::fdopen(fd, "rb"));
  if (!file) {
    if (error) *error = "the file cannot be opened: " + std::string(std::strerror(errno));
    ::close(fd);
  }
  return file;
}

}  // namespace

bool ReadBitmapLayout(const std::string& path, BitmapLayout& layout, std::string* error) {
  const File file = OpenForReading(path, error);
  return file && ReadLayout(file.get(), layout, error);
}

bool ReadLogoBitmap(const std::string& path, CLogoBitmap& logo, std::string* error) {
  // Cleared first so every failing path leaves `logo` empty. The pixels are built in a local and
  // moved in only after the last row has been read.
  logo = CLogoBitmap{};
  const File file = OpenForReading(path, error);
  BitmapLayout layout;
  if (!file || !ReadLayout(file.get(), layout, error)) return false;
  // ReadLayout left the position at the file's end to measure it; this returns to the first stored
  // row.
  if (std::fseek(file.get(), static_cast<long>(layout.pixelOffset), SEEK_SET) != 0) {
    return Fail(error, "the bitmap cannot be read");
  }
  CLogoBitmap read;
  read.width = layout.width;
  read.height = layout.height;
  read.stride = layout.stride;
  try {
    read.pixels.resize(static_cast<std::size_t>(layout.stride) * static_cast<std::size_t>(layout.height));
  } catch (const std::bad_alloc&) {
    return Fail(error, "out of memory for the bitmap");
  }
  const auto rowBytes = static_cast<std::size_t>(layout.stride);
  for (int stored = 0; stored < layout.height; ++stored) {
    // Bottom-up files hold the last row first; the buffer is always top-down.
    const int y = layout.bottomUp ? layout.height - 1 - stored : stored;
    auto* row = read.pixels.data() + static_cast<std::size_t>(y) * rowBytes;
    if (std::fread(row, 1, rowBytes, file.get()) != rowBytes) {
      return Fail(error, "the bitmap file ended early");
    }
  }
  logo = std::move(read);
  return true;
}

bool CheckBitmap(const std::string& fileName, bool showMessage) {
  BitmapLayout layout;
  if (ReadBitmapLayout(fileName, layout)) return true;
  if (showMessage) {
    ShowMessage("Unsupported file format. Need uncompressed BMP in 24 bits/pixel.",
                kMbOk | kMbIconWarning, true);
  }
  return false;
}

}  // namespace korvan
