#pragma once
// The live Motion-JPEG stream: one encoded frame is shared by every watching client. Each client
// holds only the newest frame, so a slow client skips frames instead of queueing them; the
// frames handed out are capped to a rate, and the feed asks whether anybody watches before it
// encodes anything.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "web/http_reply.h"
#include "web/http_request.h"

namespace korvan {

// Streams served at once; a client beyond it gets no reply. The listener's own connection
// limit must leave room for these beside the ordinary requests.
inline constexpr int kMaxStreamClients = 100;
inline constexpr std::string_view kStreamBoundary = "korvanframe";
inline constexpr std::string_view kStreamContentType =
    "multipart/x-mixed-replace; boundary=korvanframe";

// Admits at most `fps` frames a second on a monotonic millisecond clock. The interval is kept
// in microseconds so that rates which do not divide a second hold on average.
class CFrameRateCap {
 public:
  explicit CFrameRateCap(std::uint32_t fps) { SetFps(fps); }
  void SetFps(std::uint32_t fps);
  std::uint32_t Fps() const { return fps_; }
  // True when a frame may go at `nowMs`.
  bool Due(std::int64_t nowMs) const;
  // Milliseconds until the next frame may go; 0 when it may go now.
  std::int64_t MsUntilDue(std::int64_t nowMs) const;
  // Counts a frame sent at `nowMs`.
  void Admit(std::int64_t nowMs);

 private:
  std::uint32_t fps_ = 1;
  std::int64_t intervalUs_ = 1000000;
  std::int64_t nextDueUs_ = 0;
  bool started_ = false;
};

class CMjpegBroadcaster {
 public:
  // `clock` must outlive the broadcaster; `maxFps` is kept within 1 ... 30.
  CMjpegBroadcaster(std::uint32_t maxFps, const IClock& clock,
                    int maxClients = kMaxStreamClients);
  // Ends every stream: their connections finish their current part and close.
  ~CMjpegBroadcaster();
  CMjpegBroadcaster(const CMjpegBroadcaster&) = delete;
  CMjpegBroadcaster& operator=(const CMjpegBroadcaster&) = delete;

  void SetMaxFps(std::uint32_t fps);
  // Called whenever a client joins (on its connection's thread, under the broadcaster's lock:
  // it must only wake its owner). Empty for none.
  void SetDemandNotify(std::function<void()> notify);

  // Clients watching now.
  int Clients() const;
  // True when somebody watches and the rate cap lets a frame go now: only then is a frame worth
  // encoding.
  bool WantsFrame() const;
  // Milliseconds until a frame is wanted; -1 while nobody watches.
  std::int64_t MsUntilWanted() const;
  // Hands the JPEG to every client in place of the frame it has not sent yet. False, and
  // nothing handed out, when nobody watches, the cap does not allow a frame yet, the frame is
  // empty or the broadcaster is closed.
  bool Publish(std::shared_ptr<const std::vector<std::uint8_t>> jpeg);
  // Frames handed out so far.
  std::uint64_t Published() const;

  // The streaming reply for one more client, or std::nullopt (the connection closes without a
  // reply) when the cap of clients is reached or the broadcaster is closed. The request is
  // looked at only for its method: a HEAD gets the header and joins nobody.
  std::optional<HttpReply> OpenStream(const HttpRequest& request);
  // The source has gone: ends every stream and refuses new ones.
  void Close();

  // The bytes of one part as clients receive it.
  static std::string BuildPart(const std::vector<std::uint8_t>& jpeg);

 private:
  struct Shared;
  class CClient;

  const IClock& clock_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace korvan
