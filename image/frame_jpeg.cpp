/*
 * Wraps the platform JPEG codec for pictures. Every encode goes through EncodeJpeg, which refuses
 * empty pictures before calling the codec; the file and memory variants build on it. Decoding
 * reads the header first to size the image, then decodes into its padded rows.
 */
#include "image/frame_jpeg.h"

#include <algorithm>

#include "image/frame_image.h"
#include "platform/file_bytes.h"
#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

// Returns true when the picture must be refused, and sets the reason; a non-empty picture leaves
// error untouched.
bool RefuseEmpty(ConstBgrView image, std::string* error) {
  if (!image.Empty()) return false;
  if (error != nullptr) *error = "the picture is empty";
  return true;
}

}  // namespace

bool EncodeJpeg(ConstBgrView image, int quality, std::vector<std::uint8_t>& jpeg,
                std::string* error) {
  // Cleared first, so a refused picture leaves jpeg empty rather than holding an older encoding.
  jpeg.clear();
  return !RefuseEmpty(image, error) &&
         EncodeJpegPixels(image.pixels, image.width, image.height, image.stride, quality, jpeg,
                          error);
}

bool EncodeJpegToFile(ConstBgrView image, int quality, const std::string& path,
                      std::string* error) {
  std::vector<std::uint8_t> jpeg;
  // The write is skipped when encoding fails, so no file is touched.
  return EncodeJpeg(image, quality, jpeg, error) && WriteFileReplacing(path, jpeg, error);
}

bool EncodeToFile(const CFrameImage& image, const std::string& path, int quality,
                  std::string* error) {
  return EncodeJpegToFile(image.View(), quality, path, error);
}

bool EncodeToMemory(const CFrameImage& image, std::span<std::uint8_t> memory, std::size_t& size,
                    int quality, std::string* error) {
  // Set to 0 first, so every failing path reports no bytes written.
  size = 0;
  std::vector<std::uint8_t> jpeg;
  if (!EncodeToMemory(image, jpeg, quality, error)) return false;
  // For example, a 70000-byte JPEG and a 65536-byte span fail with both sizes in the message and
  // nothing copied.
  if (jpeg.size() > memory.size()) {
    if (error != nullptr) {
      *error = "the JPEG needs " + std::to_string(jpeg.size()) + " bytes, the buffer holds " +
               std::to_string(memory.size());
    }
    return false;
  }
  std::copy(jpeg.begin(), jpeg.end(), memory.begin());
  size = jpeg.size();
  return true;
}

bool EncodeToMemory(const CFrameImage& image, std::vector<std::uint8_t>& memory, int quality,
                    std::string* error) {
  return EncodeJpeg(image.View(), quality, memory, error);
}

bool DecodeJpeg(std::span<const std::uint8_t> jpeg, CFrameImage& image, std::string* error) {
  JpegHeader header;
  if (!ReadJpegHeader(jpeg, header, error)) {
    image.Free();
    return false;
  }
  // An unusable header size also lands here; Allocate has already left the image empty.
  if (!image.Allocate(header.width, header.height)) {
    if (error != nullptr) *error = "no memory for the picture";
    return false;
  }
  if (!DecodeJpegInto(jpeg, image.Pixels(), header.width, header.height, image.Stride(), error)) {
    image.Free();
    return false;
  }
  return true;
}

bool DecodeJpegFile(const std::string& path, CFrameImage& image, std::string* error) {
  std::vector<std::uint8_t> data;
  // The read is bounded by kJpegMaxFileBytes, and a failure leaves the image empty, as DecodeJpeg
  // does.
  if (!ReadFileBytes(path, data, kJpegMaxFileBytes, error)) {
    image.Free();
    return false;
  }
  if (!DecodeJpeg(data, image, error)) {
    // Prefixes the path to the reason DecodeJpeg left.
    if (error != nullptr) *error = path + ": " + *error;
    return false;
  }
  return true;
}

}  // namespace korvan
