#pragma once
// Feeds the live stream from the frame cache: while clients watch, takes the newest frame as a
// stamped JPEG (encoded once, shared with the live picture and the event pictures of the same
// quality) and publishes it, no faster than the stream's rate cap and never faster than frames
// arrive. Runs on a thread of its own so that encoding never holds up the main thread's timers;
// the thread sleeps while nobody watches.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "web/mjpeg_stream.h"

namespace korvan {

class CFrameCache;

class CLiveStreamFeed {
 public:
  // How often a feed that is due looks for a newer frame.
  static constexpr int kFrameLookMs = 5;

  // `broadcaster` and `frames` must outlive the feed. `quality` is the web JPEG quality.
  CLiveStreamFeed(CMjpegBroadcaster& broadcaster, CFrameCache& frames, int quality);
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
  // frame and a newer frame came, publishes it. True when it published.
  bool PublishIfDue();

 private:
  void Loop();
  void Wake();

  CMjpegBroadcaster& broadcaster_;
  CFrameCache& frames_;
  std::atomic<int> quality_;
  std::uint64_t lastFrame_ = 0;  // the cache's number of the frame published last

  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace korvan
