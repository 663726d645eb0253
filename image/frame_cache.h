#pragma once
// The newest frame as its consumers ask for it: blue-green-red pixels, the same stamped, and
// stamped JPEG bytes at a quality. Each is made at most once per frame, on the thread of the first
// consumer that asks, and handed out shared, so the web's live picture, the live stream, the alarm
// and event pictures take one encoding of a frame between them; a frame nobody asks for is never
// converted, stamped or encoded.
//
// The producer publishes each new frame with the way to convert it (a frame in the camera's own
// format, or pixels the producer keeps): publishing never waits for a consumer's conversion or
// encoding. Only the newest frame's results are kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "image/frame_image.h"

namespace korvan {

class CCameraFrame;

// A frame as the cache hands it out: which frame it was (counted from 1 over the cache's life;
// a consumer that remembers it knows whether a newer frame came) and the result, shared and never
// changed. `picture`/`jpeg` are null when there is no frame or it could not be made.
struct CachedPicture {
  std::uint64_t frame = 0;
  std::shared_ptr<const CFrameImage> picture;
};
struct CachedJpeg {
  std::uint64_t frame = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
};

class CFrameCache {
 public:
  // Fills `bgr` with the frame's pixels; false when the frame cannot be had any more (the
  // producer's pixels moved on) or cannot be converted.
  using ToBgr = std::function<bool(CFrameImage& bgr)>;
  // Draws the timestamp and logo into a copy about to be encoded.
  using Stamp = std::function<void(CFrameImage& copy)>;

  // What the cache has made since it was created, for tests and benchmarks.
  struct Counts {
    std::uint64_t published = 0;
    std::uint64_t conversions = 0;
    std::uint64_t stamps = 0;
    std::uint64_t encodes = 0;
  };

  // JPEG qualities kept for one frame; a consumer asking for yet another drops the oldest.
  static constexpr std::size_t kMaxQualities = 4;

  void SetStamp(Stamp stamp);

  // A new frame; its results replace the last frame's. Returns its number. Any thread.
  std::uint64_t Publish(ToBgr toBgr);
  // A frame in the camera's own format, held (not copied) until a newer one comes and converted
  // to blue-green-red only when somebody asks.
  std::uint64_t Publish(std::shared_ptr<const CCameraFrame> frame);
  // No frame any more (a run ended, the frame size changed).
  void Clear();
  // The newest frame's number; 0 before the first or after Clear.
  std::uint64_t Newest() const;

  // The newest frame as blue-green-red pixels, unstamped.
  CachedPicture Bgr();
  // The newest frame, stamped.
  CachedPicture Stamped();
  // The newest frame as a JPEG at `quality` (1..100, clamped), stamped or not.
  CachedJpeg Jpeg(int quality, bool stamped = true);

  Counts Counted() const;

 private:
  struct Encoded {
    int quality = 0;
    bool stamped = false;
    std::shared_ptr<const std::vector<std::uint8_t>> jpeg;
  };
  // One frame and what has been made of it.
  struct Entry {
    std::uint64_t frame = 0;
    ToBgr toBgr;
    std::shared_ptr<const CFrameImage> bgr;
    std::shared_ptr<const CFrameImage> stamped;
    std::vector<Encoded> encoded;
  };

  // Makes what is missing of the newest frame's BGR (and stamped picture when `stamped`) with
  // work_ held, and returns the entry's state as it was made. A frame replaced while it was
  // converted is given up for the newer one, a bounded number of times.
  Entry Prepare(bool stamped);
  // Keeps `made` in the current entry when it is still the newest frame.
  void Keep(const Entry& made);

  mutable std::mutex state_;  // guards entry_, stamp_ and counts_; never held while working
  std::mutex work_;           // one conversion or encoding at a time, so each is done once
  Entry entry_;
  Stamp stamp_;
  std::uint64_t published_ = 0;
  Counts counts_;
};

// Writes the newest frame, stamped, as a JPEG at `quality` to `path` through a temporary name, so
// the file is either whole or absent. Returns the frame's number; 0 when there is no picture or
// the file could not be written completely (the reason in `error`).
std::uint64_t SaveNewestJpeg(CFrameCache& frames, const std::string& path, int quality,
                             std::string* error = nullptr);

}  // namespace korvan
