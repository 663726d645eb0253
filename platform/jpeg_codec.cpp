/*
 * Wraps the TurboJPEG API for reading headers, decoding to blue-green-red rows or to YCbCr planes,
 * and encoding. Each public call makes its own codec handle, owned by a unique_ptr that destroys
 * it on return. Decoding reads the header first, checks the size caps and the expected dimensions,
 * and only then writes into the caller's memory. CMYK and YCCK pictures go through a temporary
 * four-channel buffer that InkToBgr turns into light, and the Adobe marker decides whether the ink
 * values are stored inverted.
 */
#include "platform/jpeg_codec.h"

#include <turbojpeg.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/file_bytes.h"

namespace korvan {
namespace {

// Premature ends and corrupt entropy data are only warnings to the decoder, which would pad the
// picture with grey; stop on them instead. The scan limit keeps hostile progressive files from
// taking unbounded time.
constexpr int kDecodeFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
// With NOREALLOC the encoder must fit its output into the buffer it is given, so EncodeJpegPixels
// sizes that buffer for the worst case beforehand.
constexpr int kEncodeFlags = TJFLAG_NOREALLOC;

struct HandleCloser {
  // unique_ptr calls this only for a non-null handle, so a failed init is never destroyed.
  void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

void SetError(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
}

// The message is the one this handle kept from its last failing call.
std::string CodecError(tjhandle handle, const char* what) {
  return std::string(what) + ": " + tjGetErrorStr2(handle);
}

bool WithinCaps(int width, int height) {
  // The product is taken in 64 bits because two sides of 16384 would overflow int. The side cap
  // alone allows four times the pixel cap, so both are checked: 16384 x 4096 is exactly the pixel
  // cap and passes, while 16384 x 4097 fails.
  return width > 0 && height > 0 && width <= kJpegMaxSide && height <= kJpegMaxSide &&
         std::int64_t{width} * height <= kJpegMaxPixels;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool CheckSize(int width, int height, std::string* error) {
  if (WithinCaps(width, height)) return true;
  SetError(error, "picture size " + SizeText(width, height) + " is outside 1.." +
                      std::to_string(kJpegMaxSide) + " per side or " +
                      std::to_string(kJpegMaxPixels) + " pixels");
  return false;
}

bool CheckBuffer(const std::uint8_t* pixels, int width, int stride, std::string* error) {
  if (pixels == nullptr) {
    SetError(error, "no pixel buffer");
    return false;
  }
  // The row length is also computed in 64 bits, since width * 3 overflows int for wide rows. A
  // stride wider than the row is accepted as padding.
  if (std::int64_t{stride} < std::int64_t{width} * 3) {
    SetError(error, "row stride " + std::to_string(stride) + " is shorter than a row of " +
                        std::to_string(width) + " pixels");
    return false;
  }
  return true;
}

// True when the header segments before the first scan hold an APP14 "Adobe" marker. Files
// carrying it store CMYK inverted (0 = full ink), as the common editors write them.
bool HasAdobeMarker(std::span<const std::uint8_t> jpeg) {
  // Each segment is FF, a marker byte, then a big-endian length that counts its own two bytes but
  // not the marker's.
  std::size_t at = 2;  // past SOI
  // Four bytes are needed to read a marker and its length; a truncated header ends the search with
  // false.
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return false;
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return false;  // start of scan, end of image
    const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
    if (length < 2) return false;
    static constexpr std::uint8_t kAdobe[] = {'A', 'd', 'o', 'b', 'e'};
    // The five identifier bytes must fit inside both the segment and the data before they are
    // compared.
    if (marker == 0xEE && length >= 2 + sizeof kAdobe && at + 4 + sizeof kAdobe <= jpeg.size() &&
        std::equal(std::begin(kAdobe), std::end(kAdobe), jpeg.begin() + at + 4)) {
      return true;
    }
    // For example, an APP0 segment at offset 2 with length 16 puts the next marker at offset 20.
    at += 2 + length;
  }
  return false;
}

bool IsInkColourSpace(int colorspace) { return colorspace == TJCS_CMYK || colorspace == TJCS_YCCK; }

// Ink to light: each of red, green and blue is what its complementary ink and black leave.
void InkToBgr(const std::uint8_t* cmyk, int width, int height, bool inverted,
              std::uint8_t* pixels, int stride) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = cmyk + static_cast<std::size_t>(y) * width * 4;
    std::uint8_t* out = pixels + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x, in += 4, out += 3) {
      // Light left by each ink, 255 = no ink.
      const unsigned c = inverted ? in[0] : 255u - in[0];
      const unsigned m = inverted ? in[1] : 255u - in[1];
      const unsigned yl = inverted ? in[2] : 255u - in[2];
      const unsigned k = inverted ? in[3] : 255u - in[3];
      // Each channel is the product of two light values, scaled back to 0..255 with rounding.
      // Plain full cyan with no black (255,0,0,0) gives c 0, m 255, yellow 255 and k 255, so blue
      // is (65025 + 127) / 255 = 255, green is 255 and red is 127 / 255 = 0: a cyan pixel.
      out[0] = static_cast<std::uint8_t>((yl * k + 127) / 255);
      out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
      out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
  }
}

bool ReadHeader(tjhandle handle, std::span<const std::uint8_t> jpeg, JpegHeader& header,
                std::string* error, int* colourSpace = nullptr) {
  if (jpeg.empty()) {
    SetError(error, "no JPEG data");
    return false;
  }
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    SetError(error, CodecError(handle, "not a readable JPEG header"));
    return false;
  }
  if (!CheckSize(width, height, error)) return false;
  if (colourSpace != nullptr) *colourSpace = colorspace;
  header.width = width;
  header.height = height;
  // Only YCbCr with 4:2:0 or 4:2:2 chroma counts as a camera layout; grey, 4:4:4, CMYK and the
  // rest become kOther, which DecodeJpegToPlanes refuses.
  header.layout = colorspace != TJCS_YCbCr ? JpegLayout::kOther
                  : subsampling == TJSAMP_420 ? JpegLayout::kYuv420
                  : subsampling == TJSAMP_422 ? JpegLayout::kYuv422
                                              : JpegLayout::kOther;
  return true;
}

bool Decompress(tjhandle handle, std::span<const std::uint8_t> jpeg, std::uint8_t* pixels,
                int width, int height, int stride, int colourSpace, std::string* error) {
  if (IsInkColourSpace(colourSpace)) {
    // The decoder gives CMYK (and YCCK) only as four ink channels; turn them into light here.
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(width) * height * 4);
    if (tjDecompress2(handle, jpeg.data(), jpeg.size(), cmyk.data(), width, width * 4, height,
                      TJPF_CMYK, kDecodeFlags) != 0) {
      SetError(error, CodecError(handle, "JPEG data is damaged or incomplete"));
      return false;
    }
    InkToBgr(cmyk.data(), width, height, HasAdobeMarker(jpeg), pixels, stride);
    return true;
  }
  if (tjDecompress2(handle, jpeg.data(), jpeg.size(), pixels, width, stride, height, TJPF_BGR,
                    kDecodeFlags) != 0) {
    SetError(error, CodecError(handle, "JPEG data is damaged or incomplete"));
    return false;
  }
  return true;
}

Handle NewDecompressor(std::string* error) {
  Handle handle(tjInitDecompress());
  if (!handle) SetError(error, "cannot start the JPEG decoder");
  return handle;
}

}  // namespace

bool ReadJpegHeader(std::span<const std::uint8_t> jpeg, JpegHeader& header, std::string* error) {
  Handle handle = NewDecompressor(error);
  return handle && ReadHeader(handle.get(), jpeg, header, error);
}

bool ReadJpegFileHeader(const std::string& path, JpegHeader& header, std::string* error) {
  std::vector<std::uint8_t> data;
  return ReadFileBytes(path, data, kJpegMaxFileBytes, error) &&
         ReadJpegHeader(data, header, error);
}

bool DecodeJpegInto(std::span<const std::uint8_t> jpeg, std::uint8_t* pixels, int width,
                    int height, int stride, std::string* error) {
  if (!CheckSize(width, height, error) || !CheckBuffer(pixels, width, stride, error)) return false;
  Handle handle = NewDecompressor(error);
  JpegHeader header;
  int colourSpace = TJCS_YCbCr;
  // The header is read with the same handle that the decode then reuses.
  if (!handle || !ReadHeader(handle.get(), jpeg, header, error, &colourSpace)) return false;
  // The caller's buffer was sized for width x height, so any other size in the data is refused
  // before a byte is written.
  if (header.width != width || header.height != height) {
    SetError(error, "picture is " + SizeText(header.width, header.height) + ", not " +
                        SizeText(width, height));
    return false;
  }
  return Decompress(handle.get(), jpeg, pixels, width, height, stride, colourSpace, error);
}

bool DecodeJpegToPlanes(std::span<const std::uint8_t> jpeg, int width, int height, std::uint8_t* const planes[3],
                        const int strides[3], std::string* error) {
  if (!CheckSize(width, height, error)) return false;
  Handle handle = NewDecompressor(error);
  JpegHeader header;
  if (!handle || !ReadHeader(handle.get(), jpeg, header, error)) return false;
  if (header.width != width || header.height != height) {
    SetError(error, "picture is " + SizeText(header.width, header.height) + ", not " + SizeText(width, height));
    return false;
  }
  if (header.layout == JpegLayout::kOther) {
    SetError(error, "picture is not 4:2:0 or 4:2:2 YCbCr");
    return false;
  }
  // The library takes non-const plane and stride arrays, so the caller's const arrays are copied.
  unsigned char* out[3] = {planes[0], planes[1], planes[2]};
  int outStrides[3] = {strides[0], strides[1], strides[2]};
  if (tjDecompressToYUVPlanes(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), out, width,
                              outStrides, height, kDecodeFlags) != 0) {
    SetError(error, CodecError(handle.get(), "JPEG data is damaged or incomplete"));
    return false;
  }
  return true;
}

bool EncodeJpegPixels(const std::uint8_t* pixels, int width, int height, int stride, int quality,
                      std::vector<std::uint8_t>& jpeg, std::string* error) {
  jpeg.clear();
  if (!CheckSize(width, height, error) ||
      !CheckBuffer(pixels, width, stride, error)) {
    return false;
  }
  if (quality < 1 || quality > 100) {
    SetError(error, "JPEG quality " + std::to_string(quality) + " is outside 1..100");
    return false;
  }
  Handle handle(tjInitCompress());
  if (!handle) {
    SetError(error, "cannot start the JPEG encoder");
    return false;
  }
  // The worst-case size up front lets the encoder write straight into the caller's vector.
  jpeg.resize(tjBufSize(width, height, TJSAMP_420));
  unsigned char* out = jpeg.data();
  unsigned long size = jpeg.size();
  if (tjCompress2(handle.get(), pixels, width, stride, height, TJPF_BGR,
                  &out, &size, TJSAMP_420, quality, kEncodeFlags) != 0) {
    SetError(error, CodecError(handle.get(), "cannot encode JPEG"));
    jpeg.clear();
    return false;
  }
  // Shrinks the vector to the bytes actually written, which tjCompress2 reported in size.
  jpeg.resize(size);
  return true;
}

}  // namespace korvan
