// The live stream's feed with watching clients on loopback: what it encodes, when, and how often.
#include "web/live_stream_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/frame_cache.h"
#include "image/frame_jpeg.h"
#include "web/http_listener.h"
#include "web/loopback_client.h"

namespace korvan {
namespace {

using test::CLoopbackClient;

bool EventuallyTrue(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

class CStreamHandler final : public IHttpRequestHandler {
 public:
  explicit CStreamHandler(CMjpegBroadcaster& broadcaster) : broadcaster_(broadcaster) {}
  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override {
    return broadcaster_.OpenStream(request);
  }

 private:
  CMjpegBroadcaster& broadcaster_;
};

// A camera the test moves on frame by frame into a frame cache, which counts what it makes.
struct TestCamera {
  CFrameImage picture;
  CFrameCache frames;

  TestCamera() {
    picture.Allocate(80, 60);
    std::fill(picture.Pixels(), picture.Pixels() + picture.PixelBytes(), std::uint8_t{128});
  }
  void NextFrame() {
    frames.Publish([this](CFrameImage& bgr) {
      return bgr.Allocate(picture.Width(), picture.Height()) && bgr.CopyPixelsFrom(picture);
    });
  }
  std::uint64_t Encodes() const { return frames.Counted().encodes; }
  std::uint64_t Conversions() const { return frames.Counted().conversions; }
};

class LiveStreamFeedTest : public ::testing::Test {
 protected:
  void StartServer(const IClock& clock) {
    broadcaster_ = std::make_unique<CMjpegBroadcaster>(10, clock);
    handler_ = std::make_unique<CStreamHandler>(*broadcaster_);
    HttpServerOptions options;
    options.listen.port = 0;
    options.listen.bindAddress = "127.0.0.1";
    server_ = std::make_unique<CHttpListener>(options, *handler_);
    ASSERT_TRUE(server_->Start());
  }
  std::unique_ptr<CLoopbackClient> Watch() {
    const int before = broadcaster_->Clients();
    auto client = std::make_unique<CLoopbackClient>(server_->BoundPort());
    EXPECT_TRUE(client->Send("GET /stream.mjpg HTTP/1.0\r\n\r\n"));
    EXPECT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == before + 1; }));
    return client;
  }

  TestCamera camera_;
  std::unique_ptr<CMjpegBroadcaster> broadcaster_;
  std::unique_ptr<CStreamHandler> handler_;
  std::unique_ptr<CHttpListener> server_;
};

TEST_F(LiveStreamFeedTest, EncodesOncePerPublishedFrameOnlyWhileClientsWatchAndWithinTheCap) {
  CManualClock clock(1000);
  StartServer(clock);
  CLiveStreamFeed feed(*broadcaster_, camera_.frames, 50);

  // Frames keep coming, nobody watches: nothing is copied or encoded.
  for (int i = 0; i < 20; ++i) {
    camera_.NextFrame();
    clock.Advance(40);
    EXPECT_FALSE(feed.PublishIfDue());
  }
  EXPECT_EQ(camera_.Encodes(), 0u);
  EXPECT_EQ(camera_.Conversions(), 0u);

  std::vector<std::unique_ptr<CLoopbackClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Watch());
  // One second of a 100 fps camera against the cap of 10 fps, looked at every millisecond.
  for (int ms = 0; ms < 1000; ++ms) {
    if (ms % 10 == 0) camera_.NextFrame();
    clock.Advance(1);
    feed.PublishIfDue();
  }
  EXPECT_EQ(camera_.Encodes(), 10u);
  EXPECT_EQ(broadcaster_->Published(), camera_.Encodes()) << "one encode per frame, not per client";

  // The last frame came after the last one sent: it goes once the cap allows. Then, due but
  // without a newer frame, nothing is encoded again.
  clock.Advance(500);
  EXPECT_TRUE(feed.PublishIfDue());
  clock.Advance(500);
  EXPECT_FALSE(feed.PublishIfDue());
  EXPECT_EQ(camera_.Encodes(), 11u);
  camera_.NextFrame();
  EXPECT_TRUE(feed.PublishIfDue());

  clients.clear();
  ASSERT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == 0; }));
  const std::uint64_t conversionsBefore = camera_.Conversions();
  for (int i = 0; i < 20; ++i) {
    camera_.NextFrame();
    clock.Advance(200);
    EXPECT_FALSE(feed.PublishIfDue());
  }
  EXPECT_EQ(camera_.Encodes(), 12u);
  EXPECT_EQ(camera_.Conversions(), conversionsBefore);
}

TEST_F(LiveStreamFeedTest, ItsThreadWakesForAClientAndSendsThePicture) {
  StartServer(SystemClock());
  CLiveStreamFeed feed(*broadcaster_, camera_.frames, 70);
  camera_.NextFrame();
  feed.Start();
  auto client = Watch();
  const std::string header = client->ReadExactly(1);
  ASSERT_EQ(header, "H");
  std::string received;
  // Header, then one part: read up to the part's body.
  while (received.find("Content-Length: ") == std::string::npos ||
         received.find("\r\n\r\n", received.find("Content-Length: ")) == std::string::npos) {
    const std::string more = client->ReadExactly(1);
    ASSERT_EQ(more.size(), 1u);
    received += more;
  }
  const std::size_t lengthAt = received.find("Content-Length: ") + 16;
  const std::size_t length = std::stoul(received.substr(lengthAt));
  const std::string jpeg = client->ReadExactly(length);
  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpeg({reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()}, decoded));
  EXPECT_EQ(decoded.Width(), 80);
  EXPECT_EQ(decoded.Height(), 60);
  feed.Stop();
  EXPECT_EQ(camera_.Encodes(), 1u) << "the camera delivered one frame";
}

}  // namespace
}  // namespace korvan
