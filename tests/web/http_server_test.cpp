// The web server on loopback, driven by raw sockets and by curl, serving a temporary web root.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/child_process.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "web/http_file_handler.h"
#include "web/http_listener.h"
#include "web/loopback_client.h"

namespace korvan {
namespace {

using test::CLoopbackClient;
using test::Exchange;

// The status line and server line that every success reply starts with. Tests append Content-type,
// Content-length, a blank line and the body.
constexpr std::string_view kOk = "HTTP/1.0 200 OK\r\nServer: Tamblin Server v0.1\r\n";
// The whole bad-request reply, with an empty line and no body.
constexpr std::string_view kBadRequest =
    "HTTP/1.0 400 ERROR IN REQUEST\r\nServer: Tamblin Server v0.1\r\n\r\n";

// Serves the web root and remembers what the server refused by itself.
class CRecordingFileHandler final : public CWebRootFileHandler {
 public:
  using CWebRootFileHandler::CWebRootFileHandler;

  // May run while the test thread reads Refusals, so both take mutex_.
  void OnRefused(const HttpRefusal& refusal) override {
    std::lock_guard lock(mutex_);
    refusals_.push_back(refusal);
  }
  // Returns a copy, so the caller reads it without holding the lock.
  std::vector<HttpRefusal> Refusals() const {
    std::lock_guard lock(mutex_);
    return refusals_;
  }

 private:
  // mutable so that the const Refusals can lock it.
  mutable std::mutex mutex_;
  std::vector<HttpRefusal> refusals_;
};

// Waits for a condition that the server reaches on its own threads; the limit only keeps a
// fault from hanging the test.
bool EventuallyTrue(const std::function<bool()>& condition) {
  // 4000 tries 5 ms apart give about 20 seconds before giving up.
  for (int i = 0; i < 4000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string RandomBytes(std::size_t size) {
  // With a fixed seed, each call with the same size returns the same bytes.
  std::mt19937 random(12345);
  std::string bytes(size, '\0');
  // Keeps the low 8 bits of each draw, so every byte value, zero included, can appear.
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Searches the PATH folders in order. Without PATH only /usr/bin is searched, and /usr/bin/curl is
// returned even if nothing is found.
std::string CurlPath() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (std::filesystem::exists(folder + "/curl")) return folder + "/curl";
  }
  return "/usr/bin/curl";
}

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The web root is a subfolder of the temporary directory, so secret.txt sits just outside it,
    // where '..' would reach.
    root_ = dir_.File("web");
    std::filesystem::create_directories(root_ + "/a");
    std::filesystem::create_directories(root_ + "/x");
    Write("index.html", "<html>home</html>");
    Write("a/b.jpg", "JPEGDATA");
    Write("x/y", "xy");
    Write("A.html", "capital");
    Write("data.xyz", "unknown");
    // The file exists on disk, so its refusal comes from its name and not from a missing file.
    Write(".hidden", "dot");
    ASSERT_TRUE(test::WriteTextFile(dir_.File("secret.txt"), "secret"));
    // Links inside the root that point to a file and a folder outside it.
    std::filesystem::create_symlink(dir_.File("secret.txt"), root_ + "/out_file");
    std::filesystem::create_symlink(dir_.Path(), root_ + "/out_dir");
    handler_ = std::make_unique<CRecordingFileHandler>(root_);
  }

  void Write(const std::string& name, std::string_view content) {
    ASSERT_TRUE(test::WriteTextFile(root_ + "/" + name, content));
  }

  // Starts the server on a free loopback port with the options changed by `adjust`.
  void StartServer(const std::function<void(HttpServerOptions&)>& adjust = {}) {
    HttpServerOptions options;
    // Port 0 lets the system pick a free port, which BoundPort then reports.
    options.listen.port = 0;
    options.listen.bindAddress = "127.0.0.1";
    options.webRoot = root_;
    // adjust runs last, so it can override any default set above, such as clearing bindAddress.
    if (adjust) adjust(options);
    server_ = std::make_unique<CHttpListener>(options, *handler_);
    ASSERT_TRUE(server_->Start());
    port_ = server_->BoundPort();
    ASSERT_NE(port_, 0);
  }

  std::string Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // curl's exit status; the body lands in `bodyFile`.
  int Curl(const std::vector<std::string>& args, const std::string& bodyFile) {
    // -s hides progress, --max-time 20 limits each run to 20 seconds, and -o writes the body to
    // bodyFile; the caller's arguments follow.
    std::vector<std::string> all{"-s", "--max-time", "20", "-o", bodyFile};
    all.insert(all.end(), args.begin(), args.end());
    // Runs with the temporary directory as the working folder and returns curl's exit status.
    return test::RunToEnd(CurlPath(), all, {}, dir_.Path());
  }

  test::CTempDir dir_;
  std::string root_;
  std::unique_ptr<CRecordingFileHandler> handler_;
  // Declared after handler_, so it is destroyed before the handler.
  std::unique_ptr<CHttpListener> server_;
  std::uint16_t port_ = 0;
};

TEST_F(HttpServerTest, RepliesByteForByte) {
  StartServer();
  const std::string ok(kOk);
  const std::string bad(kBadRequest);
  // Missing files and the folder /a get an empty reply rather than an error status. x/y and
  // data.xyz have no listed extension, so their Content-type is empty. HEAD sends the GET header,
  // length included, with no body. A bare LF ending is answered like CRLF.
  const std::pair<const char*, std::string> cases[] = {
      {"GET / HTTP/1.0\r\n\r\n",
       ok + "Content-type: text/html\r\nContent-length: 17\r\n\r\n<html>home</html>"},
      {"GET /a/b.jpg?x=1 HTTP/1.1\r\nHost: here\r\n\r\n",
       ok + "Content-type: image/jpeg\r\nContent-length: 8\r\n\r\nJPEGDATA"},
      {"HEAD /index.html HTTP/1.0\r\n\r\n",
       ok + "Content-type: text/html\r\nContent-length: 17\r\n\r\n"},
      {"GET //x//y HTTP/1.0\r\n\r\n", ok + "Content-type: \r\nContent-length: 2\r\n\r\nxy"},
      {"GET /%41.html HTTP/1.0\r\n\r\n",
       ok + "Content-type: text/html\r\nContent-length: 7\r\n\r\ncapital"},
      {"GET /data.xyz HTTP/1.0\r\n\r\n", ok + "Content-type: \r\nContent-length: 7\r\n\r\nunknown"},
      {"GET /a/../index.html HTTP/1.0\r\n\r\n",
       ok + "Content-type: text/html\r\nContent-length: 17\r\n\r\n<html>home</html>"},
      {"GET /missing.html HTTP/1.0\r\n\r\n", ""},
      {"HEAD /missing.html HTTP/1.0\r\n\r\n", ""},
      {"GET /a HTTP/1.0\r\n\r\n", ""},
      {"get / HTTP/1.0\r\n\r\n", bad},
      {"POST / HTTP/1.0\r\n\r\n", bad},
      {"GET / HTTP/1.2\r\n\r\n", bad},
      {"GET / http/1.0\r\n\r\n", bad},
      {"GET / HTTP/1.0\n\n", ok + "Content-type: text/html\r\nContent-length: 17\r\n\r\n<html>home</html>"},
      {"GET / HTTP/1.0\rX\r\n\r\n", bad},
      {"GET /\r\n\r\n", bad},
      {"GET /%zz HTTP/1.0\r\n\r\n", bad},
  };
  for (const auto& [request, reply] : cases) {
    SCOPED_TRACE(request);
    EXPECT_EQ(Exchange(port_, request), reply);
  }
}

TEST_F(HttpServerTest, NothingLeavesTheWebRoot) {
  StartServer();
  // Climbing above the root in plain, encoded and backslash forms, plus the dot names; each should
  // get an empty reply and one kForbiddenPath refusal, in request order.
  const char* forbidden[] = {"/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
                             "/x/..%2f..%2fsecret.txt", "/..\\secret.txt", "/..%5csecret.txt",
                             "/.hidden", "/%2ehidden"};
  for (const char* target : forbidden) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Exchange(port_, "GET " + std::string(target) + " HTTP/1.0\r\n\r\n"), "");
  }
  const std::vector<HttpRefusal> refusals = handler_->Refusals();
  // One refusal per target and no more.
  ASSERT_EQ(refusals.size(), std::size(forbidden));
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    EXPECT_EQ(refusals[i].reason, HttpRefusalReason::kForbiddenPath);
    // The recorded target is the text as sent, before decoding.
    EXPECT_EQ(refusals[i].target, forbidden[i]);
    EXPECT_EQ(refusals[i].peer.AddressText(), "127.0.0.1");
  }
  // Decoded once: these name files that do not exist, and links out of the root are not
  // followed.
  for (const char* target : {"/%252e%252e/secret.txt", "/out_file", "/out_dir/secret.txt"}) {
    SCOPED_TRACE(target);
    // Refusals was read before these requests, so only the empty reply is checked for them.
    EXPECT_EQ(Exchange(port_, "GET " + std::string(target) + " HTTP/1.0\r\n\r\n"), "");
  }
  // curl reports the empty reply as its error 52.
  const std::string body = dir_.File("curl_body");
  // --path-as-is keeps curl from resolving the '..' itself, so the server receives /../secret.txt.
  EXPECT_EQ(Curl({"--path-as-is", Url("/../secret.txt")}, body), 52);
  EXPECT_EQ(Curl({Url("/out_file")}, body), 52);
}

TEST_F(HttpServerTest, BadRequestsAreRecordedAndRunNothing) {
  StartServer();
  // HTTP/9 is not an accepted version.
  EXPECT_EQ(Exchange(port_, "GET /index.html HTTP/9\r\n\r\n"), kBadRequest);
  const std::vector<HttpRefusal> refusals = handler_->Refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].reason, HttpRefusalReason::kBadRequest);
  // The path part of a line that failed only on its version is still recorded.
  EXPECT_EQ(refusals[0].target, "/index.html");
}

TEST_F(HttpServerTest, ReadsARequestLineSplitOverSeveralWrites) {
  StartServer();
  CLoopbackClient client(port_);
  // The line arrives in five writes 20 ms apart, with its CR and LF in different writes; the
  // server must keep reading until the LF.
  for (const char* part : {"GE", "T /a/b", ".jpg HTTP/1", ".0\r", "\n\r\n"}) {
    ASSERT_TRUE(client.Send(part));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(client.ReadToEnd(),
            std::string(kOk) + "Content-type: image/jpeg\r\nContent-length: 8\r\n\r\nJPEGDATA");
}

TEST_F(HttpServerTest, ARequestLineLongerThanTheBufferIsABadRequest) {
  StartServer([](HttpServerOptions& options) { options.chunkSize = 512; });
  // 5 + 600 + 9 + 2 = 616 bytes, which is more than the 512-byte buffer.
  EXPECT_EQ(Exchange(port_, "GET /" + std::string(600, 'a') + " HTTP/1.0\r\n\r\n"), kBadRequest);
  // A line that ends just inside the buffer (510 of 512 bytes) is still read whole.
  EXPECT_EQ(Exchange(port_, "GET /x/y?" + std::string(490, 'q') + " HTTP/1.0\r\n"),
            std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy");
}

TEST_F(HttpServerTest, ALargeFileArrivesWholeInPieces) {
  // 5 * 1048576 + 123 = 5243003 bytes, the Content-length expected below.
  const std::string big = RandomBytes(5 * 1024 * 1024 + 123);
  Write("big.avi", big);
  StartServer();
  const std::string body = dir_.File("curl_body");
  ASSERT_EQ(Curl({Url("/big.avi")}, body), 0);
  // EXPECT_TRUE on == reports a mismatch without printing both 5 MB strings.
  EXPECT_TRUE(test::ReadTextFile(body) == big);

  // Request headers longer than the buffer stay unread by the server; the reply must still
  // arrive whole instead of being cut off when the connection closes.
  const std::string reply =
      Exchange(port_, "GET /big.avi HTTP/1.1\r\nX-Filler: " + std::string(8000, 'f') + "\r\n\r\n");
  const std::string header =
      std::string(kOk) + "Content-type: video/x-msvideo\r\nContent-length: 5243003\r\n\r\n";
  // The size is checked first: the header plus every byte of the file, nothing cut short.
  ASSERT_EQ(reply.size(), header.size() + big.size());
  EXPECT_EQ(reply.substr(0, header.size()), header);
  EXPECT_TRUE(reply.substr(header.size()) == big);
}

TEST_F(HttpServerTest, BodiesAroundThePieceBoundaryArriveExactly) {
  StartServer([](HttpServerOptions& options) { options.chunkSize = 512; });
  // The header with an empty type and length 0 is 83 bytes, so the sizes below are 427, 428, 429,
  // 430, 941 and 942.
  const std::size_t header = BuildOkHeader("", 0).size();
  // Ends just before, on and after the end of the first piece, and on a later boundary.
  for (const std::size_t size : {512 - header - 2, 512 - header - 1, 512 - header, 512 - header + 1,
                                 512 - header + 512, 512 - header + 513}) {
    SCOPED_TRACE(size);
    const std::string content = RandomBytes(size);
    // The file is rewritten each round, and each reply carries the new content.
    Write("piece.bin", content);
    const std::string reply = Exchange(port_, "GET /piece.bin HTTP/1.0\r\n\r\n");
    // The expected header carries the real length, so it has more digits than the 83-byte one.
    const std::string expectedHeader = BuildOkHeader("", static_cast<std::int64_t>(size));
    EXPECT_EQ(reply, expectedHeader + content);
  }
}

TEST_F(HttpServerTest, AnnouncesSizesBeyondFourGigabytes) {
  // A sparse file: only its size is large.
  Write("huge.avi", "");
  // HEAD asks only for the size, so no 5 GB body is read; the length above 2^32 must still come
  // out exactly.
  std::filesystem::resize_file(root_ + "/huge.avi", 5'000'000'000);
  StartServer();
  EXPECT_EQ(Exchange(port_, "HEAD /huge.avi HTTP/1.0\r\n\r\n"),
            std::string(kOk) + "Content-type: video/x-msvideo\r\nContent-length: 5000000000\r\n\r\n");
}

TEST_F(HttpServerTest, AClientThatSendsNothingIsDropped) {
  // Dropped by the time-out for the whole line, and by the pace long before it: a grace for the
  // first bytes and a share of a second for each byte received (18 bytes at 100 a second).
  const std::function<void(HttpServerOptions&)> limits[] = {
      [](HttpServerOptions& options) { options.requestTimeoutMs = 100; },
      [](HttpServerOptions& options) { options.requestGraceMs = 100; },
  };
  // Each round replaces server_, destroying the previous round's listener.
  for (const auto& limit : limits) {
    StartServer(limit);
    CLoopbackClient silent(port_);
    CLoopbackClient halfLine(port_);
    // 18 bytes with no line end, so only a limit can end this connection.
    ASSERT_TRUE(halfLine.Send("GET /index.html HT"));
    EXPECT_TRUE(silent.SeesEnd());
    // A line cut off by a time-out gets no reply at all, not even the bad-request reply.
    EXPECT_EQ(halfLine.ReadToEnd(), "");
    EXPECT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 0; }));
  }
}

TEST_F(HttpServerTest, OneAddressCannotTakeEveryPlace) {
  StartServer([](HttpServerOptions& options) {
    options.listen.maxConnections = 6;
    options.listen.maxPerAddress = 3;
  });
  const std::string xy = std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy";
  // Ten connections from one address that never send their request: three keep a place, the
  // others are closed as soon as they are taken.
  std::vector<std::unique_ptr<CLoopbackClient>> held;
  // With maxPerAddress 3, the first three connections keep a place and the other seven are closed.
  for (int i = 0; i < 10; ++i) held.push_back(std::make_unique<CLoopbackClient>(port_));
  for (int i = 3; i < 10; ++i) EXPECT_TRUE(held[i]->SeesEnd()) << i;
  // Closed connections are not counted: 3, not 10.
  EXPECT_EQ(server_->ActiveConnections(), 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n", "127.0.0.2"), xy);
  // The first address is at its limit of 3, although only 3 of the 6 places are in use.
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"), "") << "no place is left for the first address";

  // Its places free as its connections end.
  held[0].reset();
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 2; }));
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"), xy);
}

TEST_F(HttpServerTest, AnAddressServedManyTimesOverKeepsItsShareOfWaitingPlaces) {
  // A download nobody reads keeps its connection in the server until the send time-out.
  Write("big.bin", std::string(std::size_t{32} << 20, 'b'));
  StartServer([](HttpServerOptions& options) {
    options.listen.maxConnections = 10;
    options.listen.maxPerAddress = 8;
    // Five answered connections fit under maxPerAddress 8, yet at most 2 of this address's
    // connections may wait for a request.
    options.listen.maxWaitingPerAddress = 2;
  });
  // Five connections of one address that were answered (viewers behind one router) hold more
  // places than its share of connections still waiting for their request.
  std::vector<std::unique_ptr<CLoopbackClient>> viewers;
  for (int i = 0; i < 5; ++i) {
    viewers.push_back(std::make_unique<CLoopbackClient>(port_));
    ASSERT_TRUE(viewers.back()->Send("GET /big.bin HTTP/1.0\r\n\r\n"));
    // Answered: its request was read, the reply has begun.
    ASSERT_EQ(viewers.back()->ReadExactly(kOk.size()), kOk) << i;
  }
  // All five replies are still in progress.
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 5; }));
  // Only two of its connections may wait for a request; the third is closed at once.
  CLoopbackClient silent1(port_);
  CLoopbackClient silent2(port_);
  // 5 answered + 2 waiting = 7.
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 7; }));
  CLoopbackClient silent3(port_);
  // Closed at once, although the address holds only 7 of its 8 places and the server 7 of 10.
  EXPECT_TRUE(silent3.SeesEnd());
  // Other addresses are served meanwhile.
  const std::string xy = std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy";
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n", "127.0.0.2"), xy);
}

TEST_F(HttpServerTest, IdleThreadsEnd) {
  StartServer([](HttpServerOptions& options) { options.listen.idleThreadMs = 50; });
  {
    std::vector<std::unique_ptr<CLoopbackClient>> clients;
    // Five silent connections each hold a worker thread.
    for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<CLoopbackClient>(port_));
    ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 5; }));
    EXPECT_EQ(server_->WorkerThreads(), 5);
  }
  // Leaving the block closes the clients; each worker ends after 50 ms idle.
  EXPECT_TRUE(EventuallyTrue([&] { return server_->WorkerThreads() == 0; }));
  // Threads are made again when they are needed.
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"),
            std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy");
  // The thread made for this request also ends once it is idle.
  EXPECT_TRUE(EventuallyTrue([&] { return server_->WorkerThreads() == 0; }));
}

TEST_F(HttpServerTest, AnAbsoluteTargetNamingThisServerIsAnsweredLikeItsPath) {
  StartServer();
  const std::string port = std::to_string(port_);
  const std::string xy = std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy";
  const std::string home = std::string(kOk) + "Content-type: text/html\r\nContent-length: 17\r\n\r\n<html>home</html>";
  const std::string bad(kBadRequest);
  // The Host header always says x; only the host and port in the target are checked. LocalHost is
  // accepted with any case in the scheme and host. A path climbing out still gets the empty reply.
  // Another host, a missing or different port, https or user info gets the bad-request reply.
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:" + port + "/x/y", xy},
      {"HTTP://LocalHost:" + port + "/x/y", xy},
      {"http://127.0.0.1:" + port, home},
      {"http://127.0.0.1:" + port + "/../secret.txt", ""},
      {"http://example.com:" + port + "/x/y", bad},
      {"http://127.0.0.1/x/y", bad},
      {"http://127.0.0.1:" + std::to_string(port_ + 1) + "/x/y", bad},
      {"https://127.0.0.1:" + port + "/x/y", bad},
      {"http://me@127.0.0.1:" + port + "/x/y", bad},
  };
  for (const auto& [target, reply] : cases) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Exchange(port_, "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n"), reply);
  }
}

TEST_F(HttpServerTest, ASlowReaderDoesNotHoldUpOthers) {
  const std::string big = RandomBytes(8 * 1024 * 1024);
  Write("big.bin", big);
  StartServer();
  CLoopbackClient slow(port_, 4096);
  // The client does not read until the end, so the 8 MiB reply stays in progress.
  ASSERT_TRUE(slow.Send("GET /big.bin HTTP/1.0\r\n\r\n"));
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 1; }));

  const std::string body = dir_.File("curl_body");
  // curl is served while the large reply is still pending.
  ASSERT_EQ(Curl({Url("/index.html")}, body), 0);
  EXPECT_EQ(test::ReadTextFile(body), "<html>home</html>");

  const std::string reply = slow.ReadToEnd();
  // The reply is longer than the file by the header, so only its tail is compared.
  ASSERT_GT(reply.size(), big.size());
  EXPECT_TRUE(reply.substr(reply.size() - big.size()) == big);
}

TEST_F(HttpServerTest, AClientThatStopsReadingIsDropped) {
  Write("big.bin", RandomBytes(8 * 1024 * 1024));
  StartServer([](HttpServerOptions& options) { options.listen.sendTimeoutMs = 100; });
  CLoopbackClient stalled(port_, 4096);
  ASSERT_TRUE(stalled.Send("GET /big.bin HTTP/1.0\r\n\r\n"));
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 1; }));
  // Once sending has been blocked for more than 100 ms, the connection is dropped.
  EXPECT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 0; }));
  // Less than the whole 8 MiB arrived, because the reply stopped when the connection was dropped.
  EXPECT_LT(stalled.ReadToEnd().size(), 8u * 1024 * 1024);
}

TEST_F(HttpServerTest, AClientOverTheLimitWaitsForAPlaceAndABurstIsServedWhole) {
  StartServer([](HttpServerOptions& options) { options.listen.maxConnections = 2; });
  const std::string headReply = std::string(kOk) + "Content-type: text/html\r\nContent-length: 17\r\n\r\n";
  {
    auto first = std::make_unique<CLoopbackClient>(port_);
    CLoopbackClient second(port_);
    ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 2; }));

    // The third waits in the listening queue, neither served nor dropped, until a place frees.
    CLoopbackClient overLimit(port_);
    // The connect succeeds and the request is sent even though both places are taken.
    ASSERT_TRUE(overLimit.Connected());
    ASSERT_TRUE(overLimit.Send("HEAD / HTTP/1.0\r\n\r\n"));
    EXPECT_EQ(server_->ActiveConnections(), 2);
    // Freeing a place lets the waiting client be taken from the queue and answered.
    first.reset();
    EXPECT_EQ(overLimit.ReadToEnd(), headReply);
  }

  // Six times as many clients as places, all asking at once: every one gets its whole reply.
  std::vector<std::unique_ptr<CLoopbackClient>> burst;
  // 12 clients for 2 places, all sending before any reply is read, so most of them wait in the
  // queue.
  for (int i = 0; i < 12; ++i) {
    burst.push_back(std::make_unique<CLoopbackClient>(port_));
    ASSERT_TRUE(burst.back()->Send("HEAD / HTTP/1.0\r\n\r\n"));
  }
  for (auto& client : burst) {
    EXPECT_EQ(client->ReadToEnd(), headReply);
    // ReadToEnd returns once the server closes the connection, which frees a place for the next
    // client.
    client.reset();
  }
}

TEST_F(HttpServerTest, StopEndsEveryConnectionAndTheServerStartsAgain) {
  Write("big.bin", RandomBytes(8 * 1024 * 1024));
  StartServer();
  CLoopbackClient silent(port_);
  CLoopbackClient halfLine(port_);
  ASSERT_TRUE(halfLine.Send("GET /"));
  CLoopbackClient stalled(port_, 4096);
  ASSERT_TRUE(stalled.Send("GET /big.bin HTTP/1.0\r\n\r\n"));
  // Three connections in three states: silent, part of a line, and a stalled send.
  ASSERT_TRUE(EventuallyTrue([&] { return server_->ActiveConnections() == 3; }));

  // Ends all three without waiting for any time-out, and stops listening.
  server_->Stop();
  EXPECT_FALSE(server_->IsListening());
  // The count is already 0 when Stop returns.
  EXPECT_EQ(server_->ActiveConnections(), 0);
  EXPECT_TRUE(silent.SeesEnd());
  EXPECT_TRUE(halfLine.SeesEnd());
  EXPECT_TRUE(stalled.SeesEnd());
  // No new connection is accepted after Stop.
  EXPECT_FALSE(CLoopbackClient(port_).Connected());

  ASSERT_TRUE(server_->Start());
  // Port 0 is bound again, so the port may change and is read afresh.
  port_ = server_->BoundPort();
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"),
            std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy");
}

TEST_F(HttpServerTest, APortThatCannotBeOpenedIsReported) {
  test::CPrivateTextTable texts;
  StartServer();
  std::vector<std::string> shown;
  const auto record = [&](const std::string& text, const std::string& caption, int seconds) {
    shown.push_back(caption + "|" + text + "|" + std::to_string(seconds));
  };

  HttpServerOptions taken;
  // The same port as the running server, so binding fails.
  taken.listen.port = port_;
  taken.webRoot = root_;
  CHttpListener second(taken, *handler_);
  // Failure messages go to record, which receives the text, the caption and a number of seconds.
  second.SetMessageSink(record);
  EXPECT_FALSE(second.Start());
  EXPECT_FALSE(second.IsListening());
  EXPECT_EQ(second.ErrorCode(), kListenErrorBind);

  // Translations are set only now, so the first message stays untranslated and the second is
  // translated.
  ASSERT_TRUE(texts.UseTranslations(
      {{"Global-Unable to open port %d, other application may use it.", "Port %d is taken."},
       {"Global-Network Error", "Net"}}));
  HttpServerOptions badAddress;
  badAddress.listen.port = 0;
  // An address that cannot be parsed is also reported as a bind failure.
  badAddress.listen.bindAddress = "not-an-address";
  CHttpListener third(badAddress, *handler_);
  third.SetMessageSink(record);
  EXPECT_FALSE(third.Start());
  EXPECT_EQ(third.ErrorCode(), kListenErrorBind);

  ASSERT_EQ(shown.size(), 2u);
  // The 'Global-' prefix of the text is dropped, %d becomes the port, and 10 seconds are passed.
  EXPECT_EQ(shown[0], "Network Error|Unable to open port " + std::to_string(port_) +
                          ", other application may use it.|10");
  // Translated, with port 0 taken from the options.
  EXPECT_EQ(shown[1], "Net|Port 0 is taken.|10");
  // The server that holds the port is not disturbed.
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"),
            std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy");
}

TEST_F(HttpServerTest, ListensOnEveryAddressByDefault) {
  // An empty bindAddress listens on every address, loopback included.
  StartServer([](HttpServerOptions& options) { options.listen.bindAddress.clear(); });
  EXPECT_EQ(Exchange(port_, "GET /x/y HTTP/1.0\r\n\r\n"),
            std::string(kOk) + "Content-type: \r\nContent-length: 2\r\n\r\nxy");
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// Answers from memory: the path back as text, or the bad-request reply for "bad".
class CEchoHandler final : public IHttpRequestHandler {
 public:
  // The path "bad" gets a reply with only the bad-request status. Other paths echo path, query and
  // peer address, followed by 2000 'z' bytes.
  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override {
    HttpReply reply;
    if (request.path == "bad") {
      reply.status = HttpStatus::kBadRequest;
      return reply;
    }
    reply.contentType = "text/plain";
    reply.body = ResponseBody::FromText(request.path + "|" + request.query + "|" +
                                        request.peer.AddressText() + "|" +
                                        std::string(2000, 'z'));
    return reply;
  }
};

TEST(HttpHandlerReplyTest, SendsWhatTheHandlerAnswers) {
  CEchoHandler handler;
  HttpServerOptions options;
  options.listen.port = 0;
  options.listen.bindAddress = "127.0.0.1";
  // A 512-byte piece with a body of over 2000 bytes makes the reply go out in several pieces.
  options.chunkSize = 512;
  CHttpListener server(options, handler);
  ASSERT_TRUE(server.Start());
  // The handler sees the decoded path 'a b/c.txt' and the query with its '?'.
  const std::string body = "a b/c.txt|?q=1|127.0.0.1|" + std::string(2000, 'z');
  EXPECT_EQ(Exchange(server.BoundPort(), "GET /a%20b/c.txt?q=1 HTTP/1.0\r\n\r\n"),
            BuildOkHeader("text/plain", static_cast<std::int64_t>(body.size())) + body);
  // HEAD sends the same header as GET, length included, with no body.
  EXPECT_EQ(Exchange(server.BoundPort(), "HEAD /a%20b/c.txt?q=1 HTTP/1.0\r\n\r\n"),
            BuildOkHeader("text/plain", static_cast<std::int64_t>(body.size())));
  // A kBadRequest status from the handler goes out as the same fixed bad-request reply.
  EXPECT_EQ(Exchange(server.BoundPort(), "GET /bad HTTP/1.0\r\n\r\n"), kBadRequest);
}

}  // namespace
}  // namespace korvan
