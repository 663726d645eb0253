#pragma once
// Test helpers of picture stamping: a private settings store and text table, recorded message
// boxes, frames of one colour and bitmap files written byte by byte.
#include <cstdint>
#include <string>
#include <vector>

#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "platform/file_bytes.h"

namespace korvan::test {

// Settings in a private store, texts in a private "titles.txt" and message boxes recorded while
// it lives.
class CStampTestEnv {
 public:
  const CTempDir& Files() const { return texts_.Dir(); }
  CRecordingPresenter messages;

 private:
  CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  CPrivateTextTable texts_;
};

struct Colour {
  std::uint8_t b = 0;
  std::uint8_t g = 0;
  std::uint8_t r = 0;
  bool operator==(const Colour&) const = default;
};

inline Colour PixelAt(const CFrameImage& image, int x, int y) {
  const std::uint8_t* p = image.Row(y) + x * 3;
  return {p[0], p[1], p[2]};
}

inline void Fill(CFrameImage& image, Colour colour) {
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      std::uint8_t* p = image.Row(y) + x * 3;
      p[0] = colour.b;
      p[1] = colour.g;
      p[2] = colour.r;
    }
  }
}

// Bytes of a bitmap file; the fields are public so that a test can damage any of them.
struct BitmapFileSpec {
  int width = 1;
  int height = 1;           // negative: rows stored top-down
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t infoSize = 40;
  // Colour of the pixel at (x, y) counted from the top of the picture.
  Colour (*pixel)(int x, int y) = [](int, int) { return Colour{}; };
};

inline void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

inline std::vector<std::uint8_t> BitmapFileBytes(const BitmapFileSpec& spec) {
  const int rows = spec.height < 0 ? -spec.height : spec.height;
  const int stride = (spec.width * 3 + 3) & ~3;
  const std::uint32_t offset = 14 + spec.infoSize;
  std::vector<std::uint8_t> bytes{'B', 'M'};
  PutLe(bytes, offset + static_cast<std::uint32_t>(stride * rows), 4);
  PutLe(bytes, 0, 4);
  PutLe(bytes, offset, 4);
  PutLe(bytes, spec.infoSize, 4);
  PutLe(bytes, static_cast<std::uint32_t>(spec.width), 4);
  PutLe(bytes, static_cast<std::uint32_t>(spec.height), 4);
  PutLe(bytes, 1, 2);
  PutLe(bytes, spec.bitCount, 2);
  PutLe(bytes, spec.compression, 4);
  for (int i = 0; i < 6; ++i) PutLe(bytes, 0, 4);
  bytes.resize(offset, 0);
  for (int stored = 0; stored < rows; ++stored) {
    const int y = spec.height > 0 ? rows - 1 - stored : stored;
    for (int x = 0; x < spec.width; ++x) {
      const Colour c = spec.pixel(x, y);
      bytes.insert(bytes.end(), {c.b, c.g, c.r});
    }
    bytes.resize(bytes.size() + static_cast<std::size_t>(stride - spec.width * 3), 0);
  }
  return bytes;
}

inline bool WriteBitmapFile(const std::string& path, const BitmapFileSpec& spec) {
  return WriteFileReplacing(path, BitmapFileBytes(spec));
}

}  // namespace korvan::test
