#pragma once
// Feeds the live stream from the pipeline: while clients watch, takes the newest frame, stamps it
// like the live picture, encodes it once and publishes it, no faster than the stream's rate cap
// and never faster than frames arrive. Runs on a thread of its own so that encoding never holds
// up the main thread's timers; the thread sleeps while nobody watches.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "image/frame_image.h"
#include "web/mjpeg_stream.h"

namespace korvan {

// Where the feed takes its frames.
struct LiveStreamSource {
  // Frames delivered so far; a change means a newer frame can be copied.
  std::function<std::int64_t()> frameCount;
  // Copies the newest frame with the stamp drawn in; false while there is none.
  std::function<bool(CFrameImage&)> copyStamped;
};

class CLiveStreamFeed {
 public:
  // How often a feed that is due looks for a newer frame.
  static constexpr int kFrameLookMs = 5;

  // `broadcaster` must outlive the feed. `quality` is the web JPEG quality.
  CLiveStreamFeed(CMjpegBroadcaster& broadcaster, LiveStreamSource source, int quality);
  // Stops the thread.
  ~CLiveStreamFeed();
  CLiveStreamFeed(const CLiveStreamFeed&) = delete;
  CLiveStreamFeed& operator=(const CLiveStreamFeed&) = delete;

  void SetQuality(int quality);
  // Starts the feed's thread (once; again after Stop).
  void Start();
  // Ends the thread; returns when it has ended.
  void Stop();

  // One step of the feed, for its thread and for tests: when somebody watches, the cap allows a
  // frame and a newer frame came, encodes it once and publishes it. True when it published.
  bool PublishIfDue();
  // Frames encoded so far.
  std::uint64_t Encoded() const { return encoded_.load(); }

 private:
  void Loop();
  void Wake();

  CMjpegBroadcaster& broadcaster_;
  LiveStreamSource source_;
  std::atomic<int> quality_;
  std::atomic<std::uint64_t> encoded_{0};
  std::int64_t lastFrameCount_ = -1;
  CFrameImage copy_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace korvan
