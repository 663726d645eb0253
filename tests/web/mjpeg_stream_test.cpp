// The live stream on loopback: raw clients and curl watch a server whose broadcaster the test
// feeds, with a manual clock for the rate cap.
#include "web/mjpeg_stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "web/http_listener.h"
#include "web/loopback_client.h"

namespace korvan {
namespace {

using test::CLoopbackClient;

// The exact bytes every stream starts with, for GET and for HEAD alike. Tests compare raw reads
// against it, so a change to the broadcaster's header must be made here byte for byte. Its
// boundary name must also match the prefix SplitParts expects.
constexpr std::string_view kStreamHeader =
    "HTTP/1.0 200 OK\r\nServer: Tamblin Server v0.1\r\n"
    "Content-Type: multipart/x-mixed-replace; boundary=korvanframe\r\n"
    "Cache-Control: no-cache\r\nPragma: no-cache\r\n\r\n";

// Polls up to 4000 times with 5 ms sleeps, about 20 seconds in all (4000 × 5 ms), and returns as
// soon as the condition holds. Tests use it to wait for the server's threads without fixed sleeps.
bool EventuallyTrue(const std::function<bool()>& condition) {
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Returns the first curl found in three folders. If none exists it still returns /usr/bin/curl, so
// the failure shows up when the child process starts rather than here.
std::string CurlPath() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const std::string path = std::string(folder) + "/curl";
    if (std::filesystem::exists(path)) return path;
  }
  return "/usr/bin/curl";
}

using Frame = std::shared_ptr<const std::vector<std::uint8_t>>;

// A JPEG of a picture whose grey level tells the frames apart.
Frame JpegFrame(int level, int width = 64, int height = 48) {
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value; a
  // failed step still marks the test failed.
  CFrameImage image;
  EXPECT_TRUE(image.Allocate(width, height));
  for (int y = 0; y < height; ++y) {
    // Each row is width × 3 bytes, so every channel of every pixel gets the same `level`, giving a
    // flat grey.
    std::fill(image.Row(y), image.Row(y) + width * 3, static_cast<std::uint8_t>(level));
  }
  auto jpeg = std::make_shared<std::vector<std::uint8_t>>();
  EXPECT_TRUE(EncodeJpeg(image.View(), 80, *jpeg));
  return jpeg;
}

// Not a JPEG: `size` bytes all equal to `fill`. It serves where the broadcaster only passes bytes
// through and large parts are needed to fill socket buffers.
Frame BulkFrame(std::size_t size, std::uint8_t fill) {
  return std::make_shared<const std::vector<std::uint8_t>>(size, fill);
}

// The JPEG bodies of a multipart body, checking each part's own header and length.
std::vector<std::string> SplitParts(std::string_view body) {
  // On the first malformed part the test is marked failed and the parts gathered so far are
  // returned, so callers still see a partial result.
  std::vector<std::string> parts;
  const std::string head = "--korvanframe\r\nContent-Type: image/jpeg\r\nContent-Length: ";
  while (!body.empty()) {
    if (body.substr(0, head.size()) != head) {
      ADD_FAILURE() << "not a part: " << body.substr(0, 80);
      break;
    }
    body.remove_prefix(head.size());
    const std::size_t end = body.find("\r\n\r\n");
    // The length is the text up to the first blank line. For example "1234\r\n\r\n" gives 1234,
    // and remove_prefix(4 + 4) drops the digits and the blank line.
    const std::size_t length = std::stoul(std::string(body.substr(0, end)));
    body.remove_prefix(end + 4);
    // A part needs `length` bytes plus a trailing CRLF. A stream closed mid-part, say 100 of 200
    // bytes, fails here instead of reading past the end.
    if (body.size() < length + 2 || body.substr(length, 2) != "\r\n") {
      ADD_FAILURE() << "part cut short";
      break;
    }
    parts.emplace_back(body.substr(0, length));
    body.remove_prefix(length + 2);
  }
  return parts;
}

std::string AsText(const Frame& frame) { return std::string(frame->begin(), frame->end()); }

// Answers "/stream.mjpg" with the broadcaster's stream and nothing else.
class CStreamHandler final : public IHttpRequestHandler {
 public:
  explicit CStreamHandler(CMjpegBroadcaster& broadcaster) : broadcaster_(broadcaster) {}
  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override {
    // The parsed path has no leading slash, so "GET /stream.mjpg" matches "stream.mjpg". Every
    // other path gets nullopt.
    if (request.path != "stream.mjpg") return std::nullopt;
    // The optional from OpenStream is passed on unchanged, so a refusal by the broadcaster (closed
    // source, full cap) also reaches the listener as no reply.
    return broadcaster_.OpenStream(request);
  }

 private:
  CMjpegBroadcaster& broadcaster_;
};

class MjpegStreamTest : public ::testing::Test {
 protected:
  void StartServer(int maxStreams = kMaxStreamClients) {
    // The cap is 10 frames per second, and the broadcaster shares the test's manual clock. So only
    // clock_.Advance moves the rate cap, never real time.
    broadcaster_ = std::make_unique<CMjpegBroadcaster>(10, clock_, maxStreams);
    handler_ = std::make_unique<CStreamHandler>(*broadcaster_);
    HttpServerOptions options;
    // Port 0 lets the system choose a free port, which is read back with BoundPort after Start.
    options.listen.port = 0;
    options.listen.bindAddress = "127.0.0.1";
    options.listen.maxConnections = 8;
    options.listen.sendTimeoutMs = 20000;
    server_ = std::make_unique<CHttpListener>(options, *handler_);
    ASSERT_TRUE(server_->Start());
    port_ = server_->BoundPort();
  }

  // A raw client that has asked for the stream and is counted by the broadcaster.
  std::unique_ptr<CLoopbackClient> Watch(int receiveBuffer = 0) {
    // Comparing the count before and after means Watch returns only once the server has registered
    // this stream, so a frame published next surely reaches it.
    const int before = broadcaster_->Clients();
    auto client = std::make_unique<CLoopbackClient>(port_, receiveBuffer);
    EXPECT_TRUE(client->Send("GET /stream.mjpg HTTP/1.0\r\nHost: here\r\n\r\n"));
    EXPECT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == before + 1; }));
    return client;
  }

  // Publishes one frame a cap interval after the last.
  bool PublishNext(const Frame& frame) {
    // 100 ms is exactly one interval at 10 fps, so each call is admitted while a client watches.
    // Without the advance, a second publish at the same instant would be refused by the rate cap.
    clock_.Advance(100);
    return broadcaster_->Publish(frame);
  }

  CManualClock clock_{1000};
  std::unique_ptr<CMjpegBroadcaster> broadcaster_;
  std::unique_ptr<CStreamHandler> handler_;
  std::unique_ptr<CHttpListener> server_;
  std::uint16_t port_ = 0;
};

TEST_F(MjpegStreamTest, AClientReceivesTheHeaderAndWholePartsUntilTheSourceEnds) {
  StartServer();
  // A HEAD request gets the header and then the end of the stream, and is never counted as a
  // watcher.
  CLoopbackClient head(port_);
  ASSERT_TRUE(head.Send("HEAD /stream.mjpg HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(head.ReadToEnd(), kStreamHeader);
  EXPECT_EQ(broadcaster_->Clients(), 0) << "HEAD watches nothing";

  auto client = Watch();
  const Frame first = JpegFrame(40);
  ASSERT_TRUE(PublishNext(first));
  // The header is read only after the publish; the raw client reads the header and then the first
  // part in order.
  EXPECT_EQ(client->ReadExactly(kStreamHeader.size()), kStreamHeader);
  const std::string part = CMjpegBroadcaster::BuildPart(*first);
  EXPECT_EQ(client->ReadExactly(part.size()), part);

  // A newcomer sees the newest picture at once.
  auto late = Watch();
  // The newcomer gets the header plus the last part at once, with no further publish needed.
  const std::string expected = std::string(kStreamHeader) + part;
  EXPECT_EQ(late->ReadExactly(expected.size()), expected);

  broadcaster_->Close();
  // The header and part were already consumed, so Close leaves only the end of stream, giving an
  // empty read.
  EXPECT_EQ(client->ReadToEnd(), "");
  EXPECT_EQ(late->ReadToEnd(), "");
  EXPECT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == 0; }));
  // After Close, OpenStream refuses, and the connection ends with no bytes at all, not even an
  // error status.
  CLoopbackClient refused(port_);
  ASSERT_TRUE(refused.Send("GET /stream.mjpg HTTP/1.0\r\n\r\n"));
  EXPECT_EQ(refused.ReadToEnd(), "") << "a closed source opens no stream";
}

TEST_F(MjpegStreamTest, CurlReceivesPartsThatDecodeAsJpegs) {
  StartServer();
  test::CTempDir dir;
  const std::string output = dir.File("stream.bin");
  // curl writes the raw multipart body to a file; --max-time bounds its own run to 60 seconds.
  test::ChildProcess curl(CurlPath(), {"-s", "--max-time", "60", "-o", output,
                                   "http://127.0.0.1:" + std::to_string(port_) + "/stream.mjpg"});
  // Kills curl after 60 seconds, so a stream that never ends fails the test instead of hanging
  // Wait.
  test::CKillTimer limit(curl.Pid(), std::chrono::seconds(60));
  ASSERT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == 1; }));
  // Three distinct grey levels, so the last part can be matched to the last frame by its decoded
  // value.
  const int levels[] = {30, 130, 230};
  for (int level : levels) {
    ASSERT_TRUE(PublishNext(JpegFrame(level)));
    // Let curl take this one before the next replaces it (no harm if it does not).
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  broadcaster_->Close();
  // curl exits with 0 only when the server ends the stream cleanly after Close. Its stderr is
  // printed on failure.
  ASSERT_EQ(curl.Wait(), 0) << curl.Stderr();

  const std::vector<std::string> parts = SplitParts(test::ReadTextFile(output));
  ASSERT_FALSE(parts.empty());
  // Between 1 and 3 parts arrive, because a frame not yet sent may be replaced by the next one.
  EXPECT_LE(parts.size(), 3u);
  for (const std::string& part : parts) {
    CFrameImage decoded;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(part.data());
    ASSERT_TRUE(DecodeJpeg({bytes, part.size()}, decoded));
    EXPECT_EQ(decoded.Width(), 64);
    EXPECT_EQ(decoded.Height(), 48);
  }
  // The newest frame is never lost: it is what a client always ends with.
  CFrameImage last;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(parts.back().data());
  ASSERT_TRUE(DecodeJpeg({bytes, parts.back().size()}, last));
  // Byte 96 of row 24 is the first channel of pixel (32, 24), the middle of the 64×48 picture. A
  // tolerance of 3 allows for JPEG loss on a flat grey of 230.
  EXPECT_NEAR(last.Row(24)[96], 230, 3);
}

TEST_F(MjpegStreamTest, AClientThatNeverReadsSkipsFramesAndDoesNotSlowAnother) {
  StartServer();
  // A 4096-byte receive buffer, and this client never reads, so the server's writes to it stall
  // after a few kilobytes.
  auto stalled = Watch(4096);
  auto fast = Watch();
  ASSERT_EQ(fast->ReadExactly(kStreamHeader.size()), kStreamHeader);
  // Each frame is far more than the stalled client's socket buffers take.
  constexpr int kFrames = 12;
  for (int i = 0; i < kFrames; ++i) {
    // 512 KiB parts, each filled with its own index, far beyond what the stalled client's buffers
    // can hold.
    const Frame frame = BulkFrame(512 * 1024, static_cast<std::uint8_t>(i));
    ASSERT_TRUE(PublishNext(frame));
    const std::string part = CMjpegBroadcaster::BuildPart(*frame);
    // The fast client reads each part in full before the next publish. If the stalled client held
    // up delivery, this read would wait until the safety limit.
    ASSERT_EQ(fast->ReadExactly(part.size()), part) << "frame " << i;
  }
  broadcaster_->Close();
  // After Close the stalled client drains whatever the server managed to write to it before the
  // end of stream.
  const std::string stalledBody = stalled->ReadToEnd();
  ASSERT_EQ(stalledBody.substr(0, kStreamHeader.size()), kStreamHeader);
  const std::vector<std::string> parts = SplitParts(std::string_view(stalledBody).substr(kStreamHeader.size()));
  ASSERT_FALSE(parts.empty());
  // Fewer than 12 parts shows that frames were dropped for the slow client rather than queued.
  EXPECT_LT(parts.size(), static_cast<std::size_t>(kFrames)) << "frames were queued, not skipped";
  // The last part the stalled client gets is the last frame, the one filled with 11.
  EXPECT_EQ(parts.back(), AsText(BulkFrame(512 * 1024, kFrames - 1)));
}

TEST_F(MjpegStreamTest, StoppingTheServerEndsEveryStream) {
  StartServer();
  std::vector<std::unique_ptr<CLoopbackClient>> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(Watch());
  ASSERT_TRUE(PublishNext(JpegFrame(90)));
  // Stop would never return if it waited for a stream to end by itself.
  server_->Stop();
  // Every watcher sees end of file or reset within the client's safety limit.
  for (auto& client : clients) EXPECT_TRUE(client->SeesEnd());
  // Checked at once with no wait, so Stop returns only after every stream has been removed from
  // the broadcaster.
  EXPECT_EQ(broadcaster_->Clients(), 0);
}

TEST_F(MjpegStreamTest, StreamsBeyondTheirCapGetNoReplyAndLeavingFreesASlot) {
  // A cap of two streams.
  StartServer(2);
  auto first = Watch();
  auto second = Watch();
  CLoopbackClient third(port_);
  ASSERT_TRUE(third.Send("GET /stream.mjpg HTTP/1.0\r\n\r\n"));
  // The third stream gets no reply at all, and the count stays at two.
  EXPECT_EQ(third.ReadToEnd(), "");
  EXPECT_EQ(broadcaster_->Clients(), 2);
  first.reset();  // the client leaves; its connection notices and ends
  ASSERT_TRUE(EventuallyTrue([&] { return broadcaster_->Clients() == 1; }));
  // Watch succeeds only if the count goes from 1 back to 2, proving the freed slot is reused.
  auto fourth = Watch();
  EXPECT_EQ(broadcaster_->Clients(), 2);
}

TEST(FrameRateCapTest, AdmitsAtMostTheRateWhateverTheOffer) {
  struct Case {
    std::uint32_t fps;
    std::int64_t offerEveryMs;
    int expectedInTenSeconds;
  };
  // Worked numbers: {10, 20} offers 500 frames in ten seconds, but a 100 ms interval admits 100.
  // {10, 150} offers at t = 0, 150, …, 9900, which is 67 offers, all admitted since 150 > 100. fps
  // 0 acts as 1 and 99 acts as 30.
  const Case cases[] = {
      {10, 20, 100}, {10, 1, 100}, {30, 1, 300}, {25, 10, 250}, {1, 7, 10},
      {10, 150, 67},  // offered slower than the cap: every frame goes
      {0, 1, 10},     // kept within 1 ... 30
      {99, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps offered every " << c.offerEveryMs << " ms");
    CManualClock clock(5000);
    CMjpegBroadcaster broadcaster(c.fps, clock);
    HttpRequest request;
    // The reply stays held in `watching` for the loop; while it lives the broadcaster counts one
    // client, so frames are wanted.
    const std::optional<HttpReply> watching = broadcaster.OpenStream(request);
    ASSERT_TRUE(watching.has_value());
    const Frame frame = BulkFrame(10, 1);
    // Ten seconds of offers: the average holds over the whole run.
    int admitted = 0;
    // Offers run at t = 0, step, 2 × step, … below 10000 ms, starting from a monotonic time of
    // 5000.
    for (std::int64_t t = 0; t < 10000; t += c.offerEveryMs) {
      clock.SetMonotonic(5000 + t);
      const bool wanted = broadcaster.WantsFrame();
      const bool published = broadcaster.Publish(frame);
      // WantsFrame predicts Publish exactly, so a producer can ask before it encodes a frame.
      EXPECT_EQ(wanted, published);
      if (published) ++admitted;
    }
    EXPECT_EQ(admitted, c.expectedInTenSeconds);
    // Published counts only admitted frames, not offers.
    EXPECT_EQ(broadcaster.Published(), static_cast<std::uint64_t>(admitted));
  }
}

TEST(FrameRateCapTest, NothingIsPublishedWithoutAClient) {
  CManualClock clock;
  // No OpenStream yet, so no client is counted.
  CMjpegBroadcaster broadcaster(10, clock);
  EXPECT_FALSE(broadcaster.WantsFrame());
  // -1 means no frame is wanted at any time, as long as no client watches.
  EXPECT_EQ(broadcaster.MsUntilWanted(), -1);
  EXPECT_FALSE(broadcaster.Publish(BulkFrame(10, 1)));
  {
    const std::optional<HttpReply> watching = broadcaster.OpenStream(HttpRequest{});
    ASSERT_TRUE(watching.has_value());
    EXPECT_TRUE(broadcaster.Publish(BulkFrame(10, 1)));
    // At 10 fps the next frame is wanted 100 ms after a publish; after 40 ms, 60 remain.
    EXPECT_EQ(broadcaster.MsUntilWanted(), 100);
    clock.Advance(40);
    EXPECT_EQ(broadcaster.MsUntilWanted(), 60);
    // A null frame is not published and does not change the Published count checked below.
    EXPECT_FALSE(broadcaster.Publish(nullptr));
  }
  // Destroying the reply at the end of the block unregisters its client.
  EXPECT_EQ(broadcaster.Clients(), 0) << "a released stream leaves";
  clock.Advance(1000);
  // The interval passed long ago, but with no client the frame is still refused, and Published
  // stays at the single frame above.
  EXPECT_FALSE(broadcaster.Publish(BulkFrame(10, 1)));
  EXPECT_EQ(broadcaster.Published(), 1u);
}

}  // namespace
}  // namespace korvan
