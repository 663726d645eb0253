#include "app/demo_feeder.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "image/frame_jpeg.h"
#include "platform/monotonic_clock.h"

namespace korvan {
namespace {

// The longest the feeder sleeps before it looks at the stop flag again.
constexpr std::int64_t kStopCheckMs = 50;

// Waits until `deadlineMs` on the monotonic clock; false when told to stop meanwhile.
bool WaitUntil(std::int64_t deadlineMs, const std::atomic<bool>& stop, int wakeFd) {
  for (;;) {
    if (stop.load()) return false;
    const std::int64_t now = MonotonicMs();
    if (now >= deadlineMs) return true;
    const int timeout = static_cast<int>(std::min(deadlineMs - now, kStopCheckMs));
    pollfd fd{wakeFd, POLLIN, 0};
    const int ready = ::poll(&fd, wakeFd >= 0 ? 1 : 0, timeout);
    if (ready > 0) return false;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool RunDemoFeeder(const std::string& path, const DemoFeederOptions& options, const std::atomic<bool>& stop,
                   std::string& error, int wakeFd) {
  if (path.empty()) {
    error = "no picture file given";
    return false;
  }
  const CDemoScene scene(options.width, options.height, options.seed);
  CFrameImage frame;
  if (!scene.Render(0, frame)) {
    error = "cannot paint a " + std::to_string(options.width) + "x" + std::to_string(options.height) + " picture";
    return false;
  }
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!directory.empty() && !std::filesystem::create_directories(directory, ec) && ec) {
    error = "cannot create the directory " + directory.string() + ": " + ec.message();
    return false;
  }

  const std::int64_t interval = std::max(1, options.intervalMs);
  const std::int64_t start = MonotonicMs();
  std::int64_t deadline = start;
  while (WaitUntil(deadline, stop, wakeFd)) {
    const std::int64_t now = MonotonicMs();
    if (!scene.Render(now - start, frame)) {
      error = "cannot paint the demo picture";
      return false;
    }
    if (!EncodeJpegToFile(frame.View(), options.quality, path, &error)) return false;
    // Pictures keep to the interval; after a stall (a suspended process) the next one is due now
    // instead of a burst that catches up.
    deadline += interval;
    if (deadline < now) deadline = now;
  }
  return true;
}

}  // namespace korvan
