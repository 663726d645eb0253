#pragma once
// JPEG encoding and decoding of frame images: baseline JPEG with 2x2 chroma subsampling at the
// quality given (1..100). Any thread may call these at any time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvan {

class CFrameImage;

// Writes the picture through a temporary file renamed over `path`: a failure leaves no file
// (and an older file of that name untouched). False for an empty image or any codec or file
// error, with the reason in `error` when given.
bool EncodeToFile(const CFrameImage& image, const std::string& path, int quality,
                  std::string* error = nullptr);

// Encodes into `memory`; on success `size` is the number of bytes written. A picture that does
// not fit `memory` fails and leaves `size` at 0.
bool EncodeToMemory(const CFrameImage& image, std::span<std::uint8_t> memory, std::size_t& size,
                    int quality, std::string* error = nullptr);
// The same into a vector sized to the result.
bool EncodeToMemory(const CFrameImage& image, std::vector<std::uint8_t>& memory, int quality,
                    std::string* error = nullptr);

// Reads a JPEG file into `image`, allocated at the picture's size (rows padded to 4 bytes, the
// bitmap header filled in). On failure the image is left empty.
bool DecodeFile(const std::string& path, CFrameImage& image, std::string* error = nullptr);

}  // namespace korvan
