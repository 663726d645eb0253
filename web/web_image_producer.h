#pragma once
// The live picture step of the station: the newest frame, stamped, as a JPEG for the web server's
// memory and, when asked, for the live picture file. Main thread (the station's live picture
// timer); the picture is encoded before the live picture buffer is locked, so a connection
// thread copying the previous picture never waits for the encoder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/frame_image.h"

namespace korvan {

class CImageStamp;
class CLiveImageBuffer;
class CStillPicture;

struct WebImageTargets {
  bool toMemory = false;   // the web server runs and serves the live picture ("WebCam")
  bool toFile = false;     // "SaveFile": also write the live picture file
  std::string filePath;    // the live picture file ("SameName")
  int quality = 50;        // "WebJpegQuality"
};

class CWebImageProducer {
 public:
  CWebImageProducer(CStillPicture& still, const CImageStamp& stamp);

  // 0 when no frame came since the last call, when neither target is asked for, or when the
  // picture could not be made. Otherwise stamps and encodes the newest frame, stores it in
  // `buffer` (toMemory; the buffer grows for a large picture) and writes it to the file
  // (toFile) through a temporary file renamed over it, so a reader never sees half a picture.
  // A file that cannot be written is skipped when the picture went to memory, and gives 0
  // when the file was the only target. Returns the JPEG's size.
  std::size_t ProduceWebImage(CLiveImageBuffer& buffer, const WebImageTargets& targets);

 private:
  CStillPicture& still_;
  const CImageStamp& stamp_;
  CFrameImage copy_;
  std::vector<std::uint8_t> jpeg_;
};

}  // namespace korvan
