// A headless station's web side under abuse from one address on loopback: hundreds of
// connections that dribble a request line without ever ending it, and a client that asks for
// challenges under one identifier after another. A normal client comes from another loopback
// address (Linux routes all of 127/8 to the loopback device) and must be served all the same.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/machine_key.h"
#include "platform/monotonic_clock.h"
#include "platform/password_cipher.h"
#include "web/login_response.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kKey = "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0";
constexpr const char* kNetworkPassword = "gate 7";
// How long a normal client waits for its reply before it counts as not served.
constexpr std::int64_t kServedWithinMs = 5000;

std::string Settings(const std::string& stationDir, const std::string& bindAddress) {
  std::string text = test::PictureFileCameraSettings(false, 100, 0);
  text += std::string(kKey) + "\\Preferences]\n\"Polling\"=dword:00000001\n\"PollingPort\"=dword:00000000\n"
          "\"AutoLive\"=dword:00000000\n\"NetworkPswd\"=\"" +
          EncryptPassword(kNetworkPassword, BuildMachineKey(stationDir + "/")) + "\"\n\n";
  text += std::string(kKey) + "\\HttpServer]\n\"Port\"=dword:00000000\n\"BindAddress\"=\"" + bindAddress + "\"\n";
  return text;
}

sockaddr_in Loopback(const char* address, int port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address, &socketAddress.sin_addr);
  return socketAddress;
}

// A non-blocking TCP socket from `source` on its way to `port` of `target`; -1 when it could not
// even be started.
int StartConnection(const char* source, const char* target, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  const sockaddr_in from = Loopback(source, 0);
  const sockaddr_in to = Loopback(target, port);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One request from `source`: the reply, or what arrived of it within kServedWithinMs.
std::string RequestFrom(const char* source, int port, const std::string& request) {
  const std::int64_t deadline = MonotonicMs() + kServedWithinMs;
  const int fd = StartConnection(source, "127.0.0.1", port);
  if (fd < 0) return {};
  std::string reply;
  std::size_t sent = 0;
  while (true) {
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) break;
    pollfd waiting{fd, static_cast<short>(sent < request.size() ? POLLOUT : POLLIN), 0};
    if (::poll(&waiting, 1, static_cast<int>(left)) <= 0) continue;
    if (sent < request.size()) {
      const ssize_t count = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (count < 0 && errno != EAGAIN) break;
      if (count > 0) sent += static_cast<std::size_t>(count);
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EAGAIN) continue;
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return reply;
}

// Connections from 127.0.0.1 that each send a byte of an endless request line every quarter of a
// second, far too slowly for any server to wait for them. One the server drops is opened again
// at the next step, so that the attack never lets up.
class CDribbleAttack {
 public:
  CDribbleAttack(int port, int connections) : port_(port), fds_(static_cast<std::size_t>(connections), -1) {
    thread_ = std::thread([this] { Run(); });
  }
  ~CDribbleAttack() { Stop(); }

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int& fd : fds_) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  // Connections the server has taken (their handshake completed), counted over the attack.
  int Established() const { return established_.load(); }
  int Dropped() const { return dropped_.load(); }
  // Of those, the ones the server had let send a line's worth before it dropped them: places it
  // gave to the attack and took back.
  int DroppedAfterHolding() const { return droppedAfterHolding_.load(); }

 private:
  void Run() {
    std::vector<bool> connected(fds_.size(), false);
    std::vector<std::size_t> sentBytes(fds_.size(), 0);
    const std::string line = "GET /" + std::string(1 << 20, 'a');
    while (!stop_) {
      std::vector<pollfd> watched;
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        if (fds_[i] < 0) {
          fds_[i] = StartConnection("127.0.0.1", "127.0.0.1", port_);
          connected[i] = false;
          sentBytes[i] = 0;
        }
        watched.push_back({fds_[i], POLLIN | POLLOUT, 0});
      }
      ::poll(watched.data(), watched.size(), 0);
      for (std::size_t i = 0; i < fds_.size(); ++i) {
        const short events = watched[i].revents;
        if (fds_[i] < 0) continue;
        bool ended = (events & (POLLERR | POLLHUP)) != 0;
        if (!ended && (events & POLLIN) != 0) {
          char scrap[256];
          ended = ::recv(fds_[i], scrap, sizeof scrap, 0) <= 0;
        }
        if (!ended && (events & POLLOUT) != 0) {
          if (!connected[i]) ++established_;
          connected[i] = true;
          ended = ::send(fds_[i], line.data() + sentBytes[i], 1, MSG_NOSIGNAL) != 1;
          ++sentBytes[i];
        }
        if (ended) {
          if (connected[i]) ++dropped_;
          if (sentBytes[i] >= kHoldingBytes) ++droppedAfterHolding_;
          ::close(fds_[i]);
          fds_[i] = -1;
        }
      }
      std::this_thread::sleep_for(250ms);
    }
  }

  // More than a connection closed on arrival gets to send.
  static constexpr std::size_t kHoldingBytes = 8;

  const int port_;
  std::vector<int> fds_;
  std::atomic<bool> stop_{false};
  std::atomic<int> established_{0};
  std::atomic<int> dropped_{0};
  std::atomic<int> droppedAfterHolding_{0};
  std::thread thread_;
};

class WebAbuseCli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(KORVAN_SOURCE_DIR) + "/resources/station/web", station_ + "/web", fs::copy_options::recursive);
    CFrameImage frame;
    frame.Allocate(320, 240);
    ASSERT_TRUE(EncodeToFile(frame, station_ + "/camera.jpg", 80));
  }

  void StartStation(const std::string& bindAddress = "") {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, Settings(station_, bindAddress), &err), 0) << err;
    station_process_ = std::make_unique<test::ChildProcess>(KORVAN_BINARY, std::vector<std::string>{"--headless"},
                                                            sandbox_.env, station_);
    killTimer_ = std::make_unique<test::CKillTimer>(station_process_->Pid(), std::chrono::seconds(180));
    ASSERT_TRUE(station_process_->WaitForStderrLine("running in")) << station_process_->Stderr();
    webPort_ = test::PortAfter(station_process_->Stderr(), "web server on port ");
    pollPort_ = test::PortAfter(station_process_->Stderr(), "polling server on port ");
    ASSERT_GT(webPort_, 0) << station_process_->Stderr();
    ASSERT_GT(pollPort_, 0) << station_process_->Stderr();
  }

  void StopStation() {
    station_process_->Signal(SIGTERM);
    EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
  }

  int StationThreads() const {
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it("/proc/" + std::to_string(station_process_->Pid()) + "/task", error), end;
         !error && it != end; it.increment(error)) {
      ++count;
    }
    return count;
  }

  // curl from `source`: its exit status, the body in `body`.
  int FetchFrom(const std::string& source, const std::string& target, std::string* body = nullptr) {
    std::string out;
    const int status = test::RunToEnd(
        "/usr/bin/curl",
        {"-s", "--max-time", "20", "--interface", source, "-o", "-",
         "http://127.0.0.1:" + std::to_string(webPort_) + target},
        sandbox_.env, station_, &out);
    if (body != nullptr) *body = out;
    return status;
  }
  std::string ChallengeFor(const std::string& source, const std::string& client) {
    std::string challenge;
    if (FetchFrom(source, "/admin.sys?r_" + client, &challenge) != 0) return {};
    return challenge;
  }
  // The login answer ("OK") of `client` to `challenge`; empty when refused.
  std::string LogIn(const std::string& source, const std::string& client, const std::string& challenge) {
    std::string answer;
    FetchFrom(source, "/admin.sys?b_" + client + "_" + LoginResponseFor(kNetworkPassword, challenge), &answer);
    return answer;
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  std::unique_ptr<test::ChildProcess> station_process_;
  std::unique_ptr<test::CKillTimer> killTimer_;
  int webPort_ = 0;
  int pollPort_ = 0;
};

TEST_F(WebAbuseCli, SlowClientsFromOneAddressNeverStarveAnother) {
  ASSERT_NO_FATAL_FAILURE(StartStation());
  ASSERT_EQ(FetchFrom("127.0.0.2", "/"), 0);
  const int threadsBefore = StationThreads();

  CDribbleAttack attack(webPort_, 200);
  for (int i = 0; i < 400 && attack.Established() < 150; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_GE(attack.Established(), 150) << "the attack did not get going";

  // Requests, one every half second, until the server has taken back the places it gave the
  // attack and the attack has had the chance to take them again.
  constexpr int kMaxRequests = 80;
  int requests = 0;
  int served = 0;
  while (requests < kMaxRequests && (requests < 10 || attack.DroppedAfterHolding() < 40)) {
    const std::int64_t start = MonotonicMs();
    ++requests;
    if (RequestFrom("127.0.0.2", webPort_, "GET / HTTP/1.0\r\n\r\n").starts_with("HTTP/1.0 200 OK")) ++served;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max<std::int64_t>(0, 500 - (MonotonicMs() - start))));
  }
  EXPECT_GE(attack.DroppedAfterHolding(), 40) << "the server let the dribbling connections stay";
  const int threadsDuring = StationThreads();
  const int dropped = attack.Dropped();
  attack.Stop();
  std::printf("normal client served %d of %d during the attack (%d attacking connections dropped)\n", served,
              requests, dropped);
  EXPECT_EQ(served, requests);

  // The threads made for the attack end once they have stood idle for a while.
  int threadsAfter = StationThreads();
  for (int i = 0; i < 600 && threadsAfter > threadsBefore; ++i) {
    std::this_thread::sleep_for(100ms);
    threadsAfter = StationThreads();
  }
  std::printf("station threads: %d before, %d during, %d after the attack\n", threadsBefore, threadsDuring,
              threadsAfter);
  EXPECT_LE(threadsAfter, threadsBefore);
  StopStation();
}

TEST_F(WebAbuseCli, OneAddressCannotFillTheLoginRecords) {
  ASSERT_NO_FATAL_FAILURE(StartStation());
  // One address asks for challenges under six identifiers, as if it were six clients.
  std::vector<std::string> flooded;
  for (int i = 0; i < 6; ++i) {
    const std::string client = "100000000" + std::to_string(i);
    flooded.push_back(ChallengeFor("127.0.0.1", client));
    EXPECT_EQ(flooded.back().size(), 10u) << client;
  }
  // It keeps only its last two.
  EXPECT_EQ(LogIn("127.0.0.1", "1000000000", flooded[0]), "");
  EXPECT_EQ(LogIn("127.0.0.1", "1000000005", flooded[5]), "OK");

  // A client from another address still gets its challenge and logs in.
  const std::string challenge = ChallengeFor("127.0.0.2", "2000000000");
  ASSERT_EQ(challenge.size(), 10u);
  EXPECT_EQ(LogIn("127.0.0.2", "2000000000", challenge), "OK");

  // Addresses enough to fill every record, none of them logging in, cannot lock out a newcomer.
  for (int i = 3; i < 9; ++i) {
    const std::string source = "127.0.0." + std::to_string(i);
    EXPECT_EQ(ChallengeFor(source, "300000000" + std::to_string(i)).size(), 10u) << source;
  }
  const std::string late = ChallengeFor("127.0.0.20", "4000000000");
  ASSERT_EQ(late.size(), 10u);
  EXPECT_EQ(LogIn("127.0.0.20", "4000000000", late), "OK");
  StopStation();
}

TEST_F(WebAbuseCli, BothServersKeepToTheBindAddress) {
  ASSERT_NO_FATAL_FAILURE(StartStation("127.0.0.1"));
  const auto reachable = [](const char* target, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = Loopback(target, port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return connected;
  };
  EXPECT_TRUE(reachable("127.0.0.1", webPort_));
  EXPECT_TRUE(reachable("127.0.0.1", pollPort_));
  EXPECT_FALSE(reachable("127.0.0.2", webPort_));
  EXPECT_FALSE(reachable("127.0.0.2", pollPort_));
  StopStation();
}

}  // namespace
}  // namespace korvan
