/*
 * The feed's loop runs on its own thread: each pass publishes when due, then sleeps on the
 * condition variable for the broadcaster's delay, until new demand wakes it or Stop ends it.
 * mutex_ guards only woken_ and stopping_.
 */
#include "web/live_stream_feed.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "image/frame_cache.h"

namespace korvan {

CLiveStreamFeed::CLiveStreamFeed(CMjpegBroadcaster& broadcaster, CFrameCache& frames, int quality)
    : broadcaster_(broadcaster), frames_(frames), quality_(std::clamp(quality, 1, 100)) {
  broadcaster_.SetDemandNotify([this] { Wake(); });
}

CLiveStreamFeed::~CLiveStreamFeed() {
  // The demand callback captures this, so it is unhooked before the thread ends and the object
  // goes.
  broadcaster_.SetDemandNotify(nullptr);
  Stop();
}

void CLiveStreamFeed::SetQuality(int quality) { quality_ = std::clamp(quality, 1, 100); }

void CLiveStreamFeed::Start() {
  if (thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Cleared so that a thread started again after Stop does not end at once.
    stopping_ = false;
  }
  try {
    thread_ = std::thread(&CLiveStreamFeed::Loop, this);
  } catch (const std::system_error&) {
    // Without its thread the stream shows no pictures; the station runs on.
  }
}

void CLiveStreamFeed::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void CLiveStreamFeed::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

bool CLiveStreamFeed::PublishIfDue() {
  if (!broadcaster_.WantsFrame()) return false;
  const std::uint64_t newest = frames_.Newest();
  // 0 counts as no frame yet, and an unchanged number means there is nothing new to send.
  if (newest == 0 || newest == lastFrame_) return false;
  CachedJpeg jpeg = frames_.Jpeg(quality_.load());
  if (!jpeg.jpeg) return false;
  // Remembers the frame actually encoded, which may be newer than the number read just before.
  lastFrame_ = jpeg.frame;
  return broadcaster_.Publish(std::move(jpeg.jpeg));
}

void CLiveStreamFeed::Loop() {
  while (true) {
    PublishIfDue();
    // Nobody watching: sleep until a client joins. Due: look for a newer frame shortly.
    std::int64_t waitMs = broadcaster_.MsUntilWanted();
    if (waitMs == 0) waitMs = kFrameLookMs;
    std::unique_lock lock(mutex_);
    const auto woken = [this] { return stopping_ || woken_; };
    if (waitMs < 0) {
      wake_.wait(lock, woken);
    } else {
      wake_.wait_for(lock, std::chrono::milliseconds(waitMs), woken);
    }
    // Reset after each wait so that one Wake causes one extra pass; left set, the predicate would
    // stay true and the loop would spin.
    woken_ = false;
    if (stopping_) return;
  }
}

}  // namespace korvan
