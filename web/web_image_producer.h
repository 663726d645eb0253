#pragma once
// The web's live picture: the newest frame, stamped, as a JPEG at the web quality. It is made
// when a client asks for it, at most once per refresh interval, and every client of that interval
// is handed the same bytes; the encoding itself is the frame cache's, shared with the live
// stream and the event pictures of the same quality. The live picture file ("SaveFile") is
// written from the same bytes. Any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvan {

class CFrameCache;
class IClock;

class CWebImageProducer {
 public:
  using Jpeg = std::shared_ptr<const std::vector<std::uint8_t>>;

  // `frames` and `clock` outlive the producer.
  CWebImageProducer(CFrameCache& frames, const IClock& clock);

  // "WebJpegQuality" (1..100) and the refresh interval ("RefreshRate", ms).
  void SetSettings(int quality, std::uint32_t refreshMs);

  // The live picture for a client: the one handed out last while it is younger than the refresh
  // interval, otherwise the newest frame's. The last picture made while no newer frame can be
  // had; null before the first.
  Jpeg LivePicture();

  // Writes the live picture to `path` through a temporary file renamed over it, so a reader
  // never sees half a picture; only when a frame came since the file was last written. True
  // when a picture was written.
  bool WriteLiveFile(const std::string& path);

 private:
  CFrameCache& frames_;
  const IClock& clock_;
  std::mutex mutex_;
  int quality_ = 50;
  std::int64_t refreshMs_ = 15000;
  Jpeg picture_;                  // the live picture handed out last
  std::int64_t madeAtMs_ = 0;     // when it was taken from the cache
  std::uint64_t fileFrame_ = 0;   // the frame the live picture file holds
};

}  // namespace korvan
