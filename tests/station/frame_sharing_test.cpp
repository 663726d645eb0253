// One frame for everybody who wants it: the web's live picture asked for by many clients on
// loopback, the live stream, the alarm pictures and an event picture take the frame cache's
// pictures as the station wires them, and the cache converts, stamps and encodes each once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/alarm_jpeg_saver.h"
#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "common/temp_dir.h"
#include "image/frame_cache.h"
#include "image/image_stamp.h"
#include "image/still_picture.h"
#include "platform/file_bytes.h"
#include "platform/manual_timer_host.h"
#include "web/http_listener.h"
#include "web/live_stream_feed.h"
#include "web/loopback_client.h"
#include "web/mjpeg_stream.h"
#include "web/web_access_log.h"
#include "web/web_image_producer.h"
#include "web/login_table.h"
#include "web/web_request_dispatcher.h"

namespace korvan {
namespace {

// The web picture, the live stream and the event picture all use this quality, so they can share
// one encode.
constexpr int kWebQuality = 50;
// A second quality used only by the alarm archive, which accounts for the second encode.
constexpr int kArchiveQuality = 80;
// The listener's connection limits are twice this, so fifty picture clients plus the stream
// watcher are not refused.
constexpr int kLiveClients = 50;

// Checks up to 4000 times with 5 ms pauses, about 20 s in all, and returns true as soon as the
// condition holds.
bool EventuallyTrue(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A station that always reports running and ignores every command, which is all the dispatcher
// asks of it here.
class CRunningStation final : public IRemoteStation {
 public:
  RemoteStatus Status() const override {
    RemoteStatus status;
    status.running = true;
    return status;
  }
  void Run(RemoteCommand) override {}
};

// The body of a whole HTTP/1.0 reply.
std::string BodyOf(const std::string& reply) {
  // Everything after the first blank line; for "HTTP/1.0 200 OK\r\n\r\nabc" that is "abc", and
  // without a blank line it is empty.
  const std::size_t end = reply.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

class FrameSharingTest : public ::testing::Test {
 protected:
  // Wiring order matters: the stamp is set on the cache before any frame is offered, and the still
  // picture hands its frames to the cache.
  void SetUp() override {
    ImageSettings settings;
    settings.stampEnable = true;
    stamp_.SetSettings(settings);
    frames_.SetStamp([this](CFrameImage& copy) { stamp_.StampInPlace(copy); });
    still_.SetCache(&frames_);
    ASSERT_TRUE(still_.Allocate(320, 240));
    producer_.SetSettings(kWebQuality, 15000);

    const std::string root = dir_.File("web") + "/";
    std::filesystem::create_directories(root);
    WebPageSources sources;
    sources.liveImage = [this] { return producer_.LivePicture(); };
    sources.openStream = [this](const HttpRequest& request) { return broadcaster_.OpenStream(request); };
    dispatcher_ = std::make_unique<CWebRequestDispatcher>(root, station_, log_, logins_, std::move(sources),
                                                          timers_.Clock());
    dispatcher_->SetSettings(WebAccessSettings{});
    HttpServerOptions options;
    // Port 0 lets the system pick a free port, read back through BoundPort(); the listener binds
    // to loopback only.
    options.listen.port = 0;
    options.listen.bindAddress = "127.0.0.1";
    options.listen.maxConnections = 2 * kLiveClients;
    options.listen.maxPerAddress = 2 * kLiveClients;
    options.listen.maxWaitingPerAddress = 2 * kLiveClients;
    options.webRoot = root;
    server_ = std::make_unique<CHttpListener>(options, *dispatcher_);
    ASSERT_TRUE(server_->Start());
  }

  // Offers a 320x240 frame painted in one grey shade through the still picture, which passes it to
  // the cache.
  void Offer(std::uint8_t shade) {
    CFrameImage frame;
    ASSERT_TRUE(frame.Allocate(320, 240));
    test::Paint(frame, {shade, shade, shade});
    ASSERT_TRUE(still_.Offer(test::FrameOf(frame)));
  }

  test::CTempDir dir_;
  CManualTimerHost timers_;
  // A fixed stamp time keeps the stamped picture the same from run to run.
  CImageStamp stamp_{[] { return StampTime{2024, 6, 1, 8, 0, 0}; }};
  // Declared before the members that take it by reference, so it is built before them and
  // destroyed after them.
  CFrameCache frames_;
  CStillPicture still_;
  CWebImageProducer producer_{frames_, timers_.Clock()};
  CMjpegBroadcaster broadcaster_{10, timers_.Clock()};
  CLiveStreamFeed feed_{broadcaster_, frames_, kWebQuality};
  CAlarmJpegSaver saver_{timers_, frames_};
  CRunningStation station_;
  CWebAccessLog log_{timers_.Clock()};
  CLoginTable logins_{timers_.Clock()};
  std::unique_ptr<CWebRequestDispatcher> dispatcher_;
  std::unique_ptr<CHttpListener> server_;
};

TEST_F(FrameSharingTest, OneFrameForFiftyLiveClientsTheStreamAndTheArchiveIsEncodedOncePerQuality) {
  Offer(60);  // nobody asks for this one
  Offer(120);
  // Offering alone converts nothing; conversion waits until someone asks for a picture.
  EXPECT_EQ(frames_.Counted().conversions, 0u);

  test::CLoopbackClient watcher(server_->BoundPort());
  ASSERT_TRUE(watcher.Send("GET /stream.mjpg HTTP/1.0\r\n\r\n"));
  // The stream client has to be registered before publishing, or it would miss the one frame.
  ASSERT_TRUE(EventuallyTrue([&] { return broadcaster_.Clients() == 1; }));

  // All clients at once, each on a connection of its own.
  std::vector<std::unique_ptr<test::CLoopbackClient>> clients;
  for (int i = 0; i < kLiveClients; ++i) {
    clients.push_back(std::make_unique<test::CLoopbackClient>(server_->BoundPort()));
    // Each request is sent on its own connection before any reply is read, so all fifty are
    // waiting together.
    ASSERT_TRUE(clients.back()->Send("GET /kv.jpg HTTP/1.0\r\n\r\n"));
  }
  EXPECT_TRUE(feed_.PublishIfDue());
  ASSERT_TRUE(saver_.StartAlarmSaving(dir_.File("jpg") + "/", 500, kArchiveQuality, nullptr, nullptr));
  // Advancing the manual timers by the saver's 500 lets it write exactly one archive picture.
  timers_.Advance(500);
  const std::string eventPicture = dir_.File("web/event_1.jpg");
  ASSERT_NE(SaveNewestJpeg(frames_, eventPicture, kWebQuality), 0u);

  const CachedJpeg web = frames_.Jpeg(kWebQuality);
  ASSERT_TRUE(web.jpeg);
  // The cache's JPEG at the web quality is what every web reader should have received, byte for
  // byte.
  const std::string expected(web.jpeg->begin(), web.jpeg->end());
  for (auto& client : clients) EXPECT_EQ(BodyOf(client->ReadToEnd()), expected);
  EXPECT_EQ(broadcaster_.Published(), 1u);
  // The event picture file is the same encode as the web replies.
  EXPECT_EQ(test::ReadTextFile(eventPicture), expected);
  const std::vector<std::string> saved = test::FileNames(saver_.Directory());
  ASSERT_EQ(saved.size(), 1u);
  const test::JpegFacts archived = test::InspectJpegFile(saver_.Directory() + saved[0]);
  EXPECT_EQ(archived.width, 320);

  const CFrameCache::Counts counts = frames_.Counted();
  // Only the newest frame (shade 120) was converted, once for all its users.
  EXPECT_EQ(counts.conversions, 1u) << "the frame nobody asked for was never converted";
  EXPECT_EQ(counts.stamps, 1u);
  EXPECT_EQ(counts.encodes, 2u) << "once at the web quality, once at the archive's";
  saver_.StopAlarmSaving();
}

}  // namespace
}  // namespace korvan
