#pragma once
// JPEG encoding and decoding of pictures: baseline JPEG with 2x2 chroma subsampling at the
// quality given (1..100). Decoded pictures have padded rows and the bitmap header filled in.
// Any thread may call these at any time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/bgr_view.h"

namespace korvan {

class CFrameImage;

// Encodes the pixels into `jpeg`, sized to the result; false (and `jpeg` empty) for an empty
// picture or any codec error, with the reason in `error` when given.
bool EncodeJpeg(ConstBgrView image, int quality, std::vector<std::uint8_t>& jpeg,
                std::string* error = nullptr);
// Writes through a temporary file in the target's directory renamed over `path`, so readers
// never see half a picture and a failure leaves no file behind (and an older file of that name
// untouched).
bool EncodeJpegToFile(ConstBgrView image, int quality, const std::string& path,
                      std::string* error = nullptr);

// The same for a whole picture.
bool EncodeToFile(const CFrameImage& image, const std::string& path, int quality,
                  std::string* error = nullptr);
// Encodes into `memory`; on success `size` is the number of bytes written. A picture that does
// not fit `memory` fails and leaves `size` at 0.
bool EncodeToMemory(const CFrameImage& image, std::span<std::uint8_t> memory, std::size_t& size,
                    int quality, std::string* error = nullptr);
// The same into a vector sized to the result.
bool EncodeToMemory(const CFrameImage& image, std::vector<std::uint8_t>& memory, int quality,
                    std::string* error = nullptr);

// Decodes into `image`, allocated at the picture's size (its storage reused when it has that
// size already). On failure the image is left empty.
bool DecodeJpeg(std::span<const std::uint8_t> jpeg, CFrameImage& image,
                std::string* error = nullptr);
bool DecodeJpegFile(const std::string& path, CFrameImage& image, std::string* error = nullptr);

}  // namespace korvan
