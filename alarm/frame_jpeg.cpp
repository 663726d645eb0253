/*
 * Adapts frame images to the JPEG codec. Each entry point refuses an empty image through
 * RefuseEmpty, hands a BgrView of the pixels to the codec, and reports failures through the
 * optional error string. The span form of EncodeToMemory runs the vector form and then copies the
 * result. DecodeFile reads the whole file, checks the header, allocates at that size and decodes
 * straight into the image's own rows.
 */
#include "alarm/frame_jpeg.h"

#include <algorithm>

#include "image/frame_image.h"
#include "platform/file_bytes.h"
#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

BgrView ViewOf(const CFrameImage& image) {
  return BgrView{image.Pixels(), image.Width(), image.Height(), image.Stride()};
}

// True means refused. Callers write !RefuseEmpty(...) && ..., so the codec is never reached for an
// empty image.
bool RefuseEmpty(const CFrameImage& image, std::string* error) {
  if (!image.Empty()) return false;
  if (error != nullptr) *error = "the picture is empty";
  return true;
}

}  // namespace

bool EncodeToFile(const CFrameImage& image, const std::string& path, int quality,
                  std::string* error) {
  return !RefuseEmpty(image, error) && EncodeJpegToFile(ViewOf(image), quality, path, error);
}

bool EncodeToMemory(const CFrameImage& image, std::span<std::uint8_t> memory, std::size_t& size,
                    int quality, std::string* error) {
  // Zeroed first so every failure path leaves size at 0. For example, a 5000-byte JPEG for a
  // 4096-byte span fails with size 0, and memory is not written.
  size = 0;
  std::vector<std::uint8_t> jpeg;
  if (!EncodeToMemory(image, jpeg, quality, error)) return false;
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
  memory.clear();
  return !RefuseEmpty(image, error) && EncodeJpeg(ViewOf(image), quality, memory, error);
}

bool DecodeFile(const std::string& path, CFrameImage& image, std::string* error) {
  // Freed before any step, so an early failure (unreadable file, bad header) also leaves the image
  // empty.
  image.Free();
  std::vector<std::uint8_t> data;
  JpegHeader header;
  if (!ReadFileBytes(path, data, kJpegMaxFileBytes, error)) return false;
  if (!ReadJpegHeader(data, header, error)) {
    if (error != nullptr) *error = path + ": " + *error;
    return false;
  }
  if (!image.Allocate(header.width, header.height)) {
    if (error != nullptr) *error = "no memory for the picture";
    return false;
  }
  if (!DecodeJpegInto(data, image.Pixels(), header.width, header.height, image.Stride(), error)) {
    // Header and decode errors get the path put in front; the callee's message is read back out of
    // *error before being replaced.
    if (error != nullptr) *error = path + ": " + *error;
    image.Free();
    return false;
  }
  return true;
}

}  // namespace korvan
