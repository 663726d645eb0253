// The station's web serving alone, for the load benchmarks: a camera thread replays JPEG
// pictures at a fixed rate, the live picture is produced from the newest frame once a second
// (the web refresh) and served from memory at "/kv.jpg", and "/stream.mjpg" is the live stream
// with its feed. Runs until SIGINT or SIGTERM.
//
//   korvan_web_bench_server <directory of .jpg pictures> <frames per second> <port>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "station/live_stream_feed.h"
#include "web/http_listener.h"
#include "web/mjpeg_stream.h"

namespace korvan {
namespace {

// Passed both to EncodeJpeg for the once-a-second live picture and to the stream feed, so one
// setting governs both.
constexpr int kLiveQuality = 50;
// Gap between two live encodes in ReplayCamera; at 10 frames per second the 100 ms period means
// about one decoded frame in ten is encoded.
constexpr std::int64_t kLiveRefreshMs = 1000;

// Shared by the replay thread, the stream feed's copy callback and the request handler; frame and
// live change only under mutex, while frames is atomic so the feed can read the count without the
// lock.
struct Camera {
  std::mutex mutex;
  CFrameImage frame;
  std::atomic<std::int64_t> frames{0};
  // Replaced as a whole, never edited through the pointer, so a reader that copied it under the
  // lock keeps a complete picture after releasing the lock.
  std::shared_ptr<const std::vector<std::uint8_t>> live;  // guarded by mutex
};

class CBenchHandler final : public IHttpRequestHandler {
 public:
  CBenchHandler(Camera& camera, CMjpegBroadcaster& broadcaster)
      : camera_(camera), broadcaster_(broadcaster) {}

  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override {
    // Paths are compared without a leading slash; any path other than these two gets no reply from
    // this handler.
    if (request.path == "stream.mjpg") return broadcaster_.OpenStream(request);
    if (request.path != "kv.jpg") return std::nullopt;
    std::shared_ptr<const std::vector<std::uint8_t>> live;
    {
      std::lock_guard lock(camera_.mutex);
      live = camera_.live;
    }
    // Until the first live encode succeeds there is no picture to serve.
    if (!live) return std::nullopt;
    HttpReply reply;
    reply.contentType = "image/jpeg";
    reply.body = ResponseBody::FromText(std::string(live->begin(), live->end()));
    return reply;
  }

 private:
  Camera& camera_;
  CMjpegBroadcaster& broadcaster_;
};

// Sorting by path makes the replay order the same on each run; the extension test is
// case-sensitive, and a file that cannot be opened becomes an empty entry.
std::vector<std::vector<std::uint8_t>> ReadPictures(const std::string& directory) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".jpg") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::vector<std::uint8_t>> pictures;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return pictures;
}

// Decodes the next picture on a fixed schedule, as a capture thread delivers frames.
void ReplayCamera(Camera& camera, const std::vector<std::vector<std::uint8_t>>& pictures, int fps,
                  const std::atomic<bool>& stop) {
  using Clock = std::chrono::steady_clock;
  // The fps is clamped to 1..30 by main, so the division never sees zero; at 30 the period is
  // 33333 microseconds.
  const auto period = std::chrono::microseconds(1000000 / fps);
  auto next = Clock::now();
  // Starting equal to next makes the first decoded frame also produce the first live picture.
  auto nextLive = next;
  CFrameImage decoded;
  std::size_t index = 0;
  while (!stop.load()) {
    // A picture that fails to decode leaves the shared frame and counter alone, but the index and
    // schedule still move on.
    if (DecodeJpeg(pictures[index % pictures.size()], decoded)) {
      std::shared_ptr<std::vector<std::uint8_t>> live;
      if (Clock::now() >= nextLive) {
        live = std::make_shared<std::vector<std::uint8_t>>();
        // A failed encode keeps the previous live picture; nextLive still advances, so the next
        // try comes a second later.
        if (!EncodeJpeg(decoded.View(), kLiveQuality, *live)) live.reset();
        nextLive += std::chrono::milliseconds(kLiveRefreshMs);
      }
      std::lock_guard lock(camera.mutex);
      camera.frame.SwapPixels(decoded);
      if (live) camera.live = std::move(live);
      ++camera.frames;
    }
    ++index;
    // The schedule runs from absolute times, so decoding time does not add drift; when behind,
    // sleep_until returns at once and frames catch up.
    next += period;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace
}  // namespace korvan

int main(int argc, char** argv) {
  using namespace korvan;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <picture directory> <fps> <port>\n", argv[0]);
    return 2;
  }
  const auto pictures = ReadPictures(argv[1]);
  // A non-numeric argument gives 0, which the clamp raises to 1.
  const int fps = std::clamp(std::atoi(argv[2]), 1, 30);
  if (pictures.empty()) {
    std::fprintf(stderr, "no .jpg pictures in %s\n", argv[1]);
    return 1;
  }
  // Blocked before any thread is created, so every thread inherits the mask and only the sigwait
  // below receives these signals.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  Camera camera;
  {
    CFrameImage first;
    // The first picture fixes the frame size the feed copies from before the replay thread
    // delivers anything.
    if (!DecodeJpeg(pictures.front(), first)) return 1;
    camera.frame.Allocate(first.Width(), first.Height());
  }
  CMjpegBroadcaster broadcaster(static_cast<std::uint32_t>(fps), SystemClock());
  LiveStreamSource source;
  source.frameCount = [&camera] { return camera.frames.load(); };
  source.copyStamped = [&camera](CFrameImage& copy) {
    std::lock_guard lock(camera.mutex);
    // Reallocates the caller's copy only when the size differs, so pictures of mixed sizes are
    // still copied whole.
    if (copy.Width() != camera.frame.Width() || copy.Height() != camera.frame.Height()) {
      copy.Allocate(camera.frame.Width(), camera.frame.Height());
    }
    return copy.CopyPixelsFrom(camera.frame);
  };
  CLiveStreamFeed feed(broadcaster, source, kLiveQuality);
  CBenchHandler handler(camera, broadcaster);
  HttpServerOptions options;
  options.listen.port = static_cast<std::uint16_t>(std::atoi(argv[3]));
  options.listen.bindAddress = "127.0.0.1";
  // Room for 64 ordinary connections on top of the stream clients.
  options.listen.maxConnections = 64 + kMaxStreamClients;
  CHttpListener listener(options, handler);
  listener.SetMessageSink([](const std::string& text, const std::string&, int) {
    std::fprintf(stderr, "%s\n", text.c_str());
  });
  if (!listener.Start()) return 1;

  std::atomic<bool> stop{false};
  // Started only after the listener is up; until the first live encode, "kv.jpg" requests get no
  // reply.
  std::thread replay(ReplayCamera, std::ref(camera), std::cref(pictures), fps, std::cref(stop));
  feed.Start();
  std::printf("ready %u\n", listener.BoundPort());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  // The listener and the feed, which read camera, stop before the replay thread is told to stop
  // and joined, all before camera and broadcaster leave scope.
  listener.Stop();
  feed.Stop();
  stop = true;
  replay.join();
  std::printf("published %llu frames, encoded %llu\n",
              static_cast<unsigned long long>(broadcaster.Published()),
              static_cast<unsigned long long>(feed.Encoded()));
  return 0;
}
