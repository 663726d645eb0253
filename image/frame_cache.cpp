/*
 * Keeps the newest published frame and builds its BGR picture, stamped copy and JPEG encodings
 * lazily, on the thread of the first consumer that asks. Publish and Clear replace the entry under
 * state_, which is held only for short copies. Bgr, Stamped and Jpeg first look for a ready result
 * under state_. If none is ready, they take work_ and call Prepare, which copies the entry,
 * converts and stamps outside state_. Keep then writes the results back only if no newer frame
 * arrived meanwhile. Consumers receive shared pointers, so a result stays usable after the entry
 * is replaced.
 */
#include "image/frame_cache.h"

#include <algorithm>

#include "image/camera_frame.h"
#include "image/frame_jpeg.h"
#include "platform/file_bytes.h"

namespace korvan {
namespace {

// A frame replaced while it was being converted is given up for the newer one this many times;
// a producer faster than the conversion then still yields a picture, just not the newest.
constexpr int kConvertAttempts = 3;

}  // namespace

void CFrameCache::SetStamp(Stamp stamp) {
  std::lock_guard lock(state_);
  stamp_ = std::move(stamp);
}

std::uint64_t CFrameCache::Publish(ToBgr toBgr) {
  // old is declared before the lock_guard, so the replaced entry's pictures and ToBgr capture are
  // destroyed after the lock is released.
  Entry old;  // released after the lock, so the producer never frees pictures under it
  std::lock_guard lock(state_);
  old = std::move(entry_);
  entry_ = Entry{};
  entry_.frame = ++published_;
  entry_.toBgr = std::move(toBgr);
  ++counts_.published;
  return entry_.frame;
}

std::uint64_t CFrameCache::Publish(std::shared_ptr<const CCameraFrame> frame) {
  // A null frame still gets a number, but its entry has no converter, so Prepare reports that
  // frame with no picture.
  if (!frame) return Publish(ToBgr{});
  return Publish([frame = std::move(frame)](CFrameImage& bgr) { return ConvertToBgr(*frame, bgr); });
}

void CFrameCache::Clear() {
  Entry old;
  std::lock_guard lock(state_);
  old = std::move(entry_);
  entry_ = Entry{};
}

std::uint64_t CFrameCache::Newest() const {
  std::lock_guard lock(state_);
  return entry_.frame;
}

CFrameCache::Counts CFrameCache::Counted() const {
  std::lock_guard lock(state_);
  return counts_;
}

CFrameCache::Entry CFrameCache::Prepare(bool stamped) {
  for (int attempt = 0; attempt < kConvertAttempts; ++attempt) {
    Entry made;
    Stamp stamp;
    {
      std::lock_guard lock(state_);
      // Frame 0 means nothing is published or the cache was cleared, so the result is empty.
      if (entry_.frame == 0) return {};
      made = entry_;
      stamp = stamp_;
    }
    if (!made.bgr) {
      auto bgr = std::make_shared<CFrameImage>();
      if (!made.toBgr || !made.toBgr(*bgr) || bgr->Empty()) {
        // If a newer frame replaced this one during conversion, the loop retries with the newer
        // frame; otherwise the failed frame's number is returned with no pictures.
        if (Newest() != made.frame) continue;
        return Entry{made.frame, {}, {}, {}, {}};
      }
      std::lock_guard lock(state_);
      ++counts_.conversions;
      made.bgr = std::move(bgr);
    }
    if (stamped && !made.stamped) {
      auto copy = std::make_shared<CFrameImage>();
      // If the copy cannot be allocated, the entry is returned with its new BGR picture but
      // without being kept.
      if (!copy->Allocate(made.bgr->Width(), made.bgr->Height())) return made;
      copy->CopyPixelsFrom(*made.bgr);
      if (stamp) stamp(*copy);
      std::lock_guard lock(state_);
      ++counts_.stamps;
      made.stamped = std::move(copy);
    }
    Keep(made);
    return made;
  }
  return {};
}

void CFrameCache::Keep(const Entry& made) {
  Entry old;
  std::lock_guard lock(state_);
  if (entry_.frame != made.frame) return;
  // work_ is held: nothing but a newer frame changes the entry meanwhile.
  old = std::move(entry_);
  entry_ = made;
}

CachedPicture CFrameCache::Bgr() {
  {
    std::lock_guard lock(state_);
    if (entry_.bgr) return {entry_.frame, entry_.bgr};
  }
  std::lock_guard work(work_);
  const Entry made = Prepare(false);
  return {made.frame, made.bgr};
}

CachedPicture CFrameCache::Stamped() {
  {
    std::lock_guard lock(state_);
    if (entry_.stamped) return {entry_.frame, entry_.stamped};
  }
  std::lock_guard work(work_);
  const Entry made = Prepare(true);
  return {made.frame, made.stamped};
}

CachedJpeg CFrameCache::Jpeg(int quality, bool stamped) {
  // 0 becomes 1 and 150 becomes 100, so cached encodings are matched on the quality actually used.
  quality = std::clamp(quality, 1, 100);
  const auto find = [&](const Entry& entry) -> CachedJpeg {
    for (const Encoded& encoded : entry.encoded) {
      if (encoded.quality == quality && encoded.stamped == stamped) return {entry.frame, encoded.jpeg};
    }
    return {};
  };
  {
    std::lock_guard lock(state_);
    if (CachedJpeg found = find(entry_); found.jpeg) return found;
  }
  // Whoever waits here for another consumer's encoding of the same frame finds it done.
  std::lock_guard work(work_);
  Entry made = Prepare(stamped);
  // A consumer that waited on work_ finds here the encoding that the previous holder kept into the
  // entry Prepare just copied.
  if (CachedJpeg found = find(made); found.jpeg) return found;
  const std::shared_ptr<const CFrameImage>& source = stamped ? made.stamped : made.bgr;
  if (!source) return {made.frame, nullptr};
  auto jpeg = std::make_shared<std::vector<std::uint8_t>>();
  if (!EncodeToMemory(*source, *jpeg, quality)) return {made.frame, nullptr};
  {
    std::lock_guard lock(state_);
    ++counts_.encodes;
  }
  // Once four encodings are kept, the oldest is dropped: asking for 50, 60, 70, 80 and then 90
  // leaves 60 to 90.
  if (made.encoded.size() >= kMaxQualities) made.encoded.erase(made.encoded.begin());
  made.encoded.push_back({quality, stamped, jpeg});
  Keep(made);
  return {made.frame, std::move(jpeg)};
}

std::uint64_t SaveNewestJpeg(CFrameCache& frames, const std::string& path, int quality,
                             std::string* error) {
  const CachedJpeg newest = frames.Jpeg(quality);
  if (!newest.jpeg) {
    if (error != nullptr) *error = "no picture to save";
    return 0;
  }
  // A failed write returns 0, with the reason left by WriteFileReplacing in error.
  return WriteFileReplacing(path, *newest.jpeg, error) ? newest.frame : 0;
}

}  // namespace korvan
