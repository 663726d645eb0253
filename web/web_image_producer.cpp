/*
 * Serves a shared live JPEG and writes it to a file. LivePicture reuses the last picture within
 * the refresh interval and otherwise asks the frame cache. WriteLiveFile encodes only when the
 * cache's newest frame differs from the one last written.
 */
#include "web/web_image_producer.h"

#include <algorithm>

#include "image/frame_cache.h"
#include "platform/clock.h"
#include "platform/file_bytes.h"

namespace korvan {

CWebImageProducer::CWebImageProducer(CFrameCache& frames, const IClock& clock)
    : frames_(frames), clock_(clock) {}

void CWebImageProducer::SetSettings(int quality, std::uint32_t refreshMs) {
  std::lock_guard lock(mutex_);
  // A quality outside 1..100 is pulled into that range.
  quality_ = std::clamp(quality, 1, 100);
  refreshMs_ = refreshMs;
}

CWebImageProducer::Jpeg CWebImageProducer::LivePicture() {
  // Held while the cache encodes: the clients arriving meanwhile wait for this picture rather
  // than asking for another.
  std::lock_guard lock(mutex_);
  const std::int64_t now = clock_.MonotonicMs();
  // With refreshMs 15000, a picture made at 1000 ms is reused until 15999 ms; from 16000 ms a new
  // one is taken.
  if (picture_ && now - madeAtMs_ < refreshMs_) return picture_;
  CachedJpeg newest = frames_.Jpeg(quality_);
  // An empty result keeps the old picture and its time, so the next call asks the cache again.
  if (newest.jpeg) {
    picture_ = std::move(newest.jpeg);
    madeAtMs_ = now;
  }
  return picture_;
}

bool CWebImageProducer::WriteLiveFile(const std::string& path) {
  int quality = 0;
  {
    std::lock_guard lock(mutex_);
    // Compared under the lock but encoded outside it, so LivePicture callers are not held on
    // mutex_ during this encode.
    if (frames_.Newest() == fileFrame_) return false;
    quality = quality_;
  }
  const CachedJpeg newest = frames_.Jpeg(quality);
  if (!newest.jpeg || !WriteFileReplacing(path, *newest.jpeg)) return false;
  std::lock_guard lock(mutex_);
  // Recorded only after the file was written, so a failed write is tried again on the next call.
  fileFrame_ = newest.frame;
  return true;
}

}  // namespace korvan
