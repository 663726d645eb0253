// A headless station with its web side, driven by curl as a remote client and by a plain socket
// on the polling port: the start page, a login with challenge and response, the live picture,
// the remote commands seen in the status text, the access log, and a prompt stop with clients
// still connected.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"
#include "web/login_response.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kKey = "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0";
constexpr const char* kNetworkPassword = "gate 7";
constexpr const char* kImagePassword = "pictures 3";
constexpr const char* kClient = "0123456789";
// curl's status when the server closed the connection without a reply.
constexpr int kCurlEmptyReply = 52;

struct StationOptions {
  bool withPassword = false;
  // "Password for images" on with its password, and the live picture saved to a file as well.
  bool guardPictures = false;
  // The station of this camera ("/c 0") instead of the station without a number.
  bool camera = false;
};

// The settings: a picture-file camera, both servers on ports the system picks, the access log on.
std::string Settings(const std::string& stationDir, const StationOptions& options) {
  std::string text = test::PictureFileCameraSettings(false, 100, 0);
  text += std::string(kKey) + "\\Preferences]\n\"Polling\"=dword:00000001\n\"PollingPort\"=dword:00000000\n"
          "\"AutoLive\"=dword:00000000\n";
  const std::string machineKey = BuildMachineKey(stationDir + "/");
  if (options.withPassword) text += "\"NetworkPswd\"=\"" + EncryptPassword(kNetworkPassword, machineKey) + "\"\n";
  if (options.guardPictures) {
    text += "\"NetworkSecurity\"=dword:00000001\n\"ImagePswd\"=\"" + EncryptPassword(kImagePassword, machineKey) +
            "\"\n";
  }
  text += "\n" + std::string(kKey) + "\\HttpServer]\n\"Port\"=dword:00000000\n\"WebRefreshSpeed\"=dword:000000c8\n" +
          (options.guardPictures ? "\"SaveFile\"=dword:00000001\n" : "") +
          "\"WWWEventEnable\"=dword:00000001\n\"WWWEventLogHtml\"=dword:00000001\n"
          "\"WWWEventLogJPG\"=dword:00000001\n\"WWWEventLogSys\"=dword:00000001\n"
          "\"WWWEventLogError\"=dword:00000001\n\n" +
          std::string(kKey) + "\\Alarm]\n\"Downcount\"=dword:00000000\n\"AlarmMarginType\"=dword:00000001\n";
  if (options.camera) {
    // The same sections under the camera's application key.
    const std::string base = std::string(kKey) + "\\";
    for (std::size_t at = 0; (at = text.find(base, at)) != std::string::npos; at += base.size() + 5) {
      text.replace(at, base.size(), std::string(kKey) + " CAM0\\");
    }
  }
  return text;
}

// The four bytes the polling server sends, as a number; -1 when it did not send exactly four.
int Poll(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string bytes;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    char buffer[16];
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (bytes.size() != 4) return -1;
  return static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
         static_cast<unsigned char>(bytes[2]) << 16 | static_cast<unsigned char>(bytes[3]) << 24;
}

// The first `count` bytes of the web server's reply to a GET of `target` (fewer when it closes
// first): a live stream never ends, so it cannot be fetched whole.
std::string FirstBytes(int port, const std::string& target, std::size_t count) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval limit{20, 0};  // a safety bound: a fault fails the test instead of hanging it
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string bytes;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.0\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      char buffer[256];
      for (ssize_t got; bytes.size() < count && (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  ::close(fd);
  return bytes.substr(0, count);
}

class WebStationCli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(std::string(KORVAN_SOURCE_DIR) + "/resources/station/web", station_ + "/web", fs::copy_options::recursive);
    CFrameImage frame;
    frame.Allocate(320, 240);
    for (int y = 0; y < 240; ++y) {
      for (int x = 0; x < 960; ++x) frame.Row(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 200);
    }
    ASSERT_TRUE(EncodeToFile(frame, station_ + "/camera.jpg", 80));
  }

  void StartStation(bool withPassword) { StartStation(StationOptions{.withPassword = withPassword}); }
  void StartStation(const StationOptions& options) {
    std::string err;
    const std::vector<std::string> camera =
        options.camera ? std::vector<std::string>{"/c", "0"} : std::vector<std::string>{};
    // Each application key is imported by its own station: the camera's sections with "/c 0".
    std::string base = "REGEDIT4\n";
    std::string own = "REGEDIT4\n";
    std::istringstream lines(Settings(station_, options));
    std::string* section = &base;
    for (std::string line; std::getline(lines, line);) {
      if (line == "REGEDIT4") continue;
      if (line.starts_with("[")) section = line.find(" CAM0") != std::string::npos ? &own : &base;
      *section += line + "\n";
    }
    for (const auto& [text, args] : {std::pair{base, std::vector<std::string>{}}, std::pair{own, camera}}) {
      const std::string settingsFile = temp_.Path() + "/station.reg";
      std::ofstream(settingsFile) << text;
      std::vector<std::string> import{"--settings-import", settingsFile};
      import.insert(import.end(), args.begin(), args.end());
      ASSERT_EQ(test::RunToEnd(KORVAN_BINARY, import, sandbox_.env, station_, nullptr, &err), 0) << err;
    }
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), camera.begin(), camera.end());
    station_process_ = std::make_unique<test::ChildProcess>(KORVAN_BINARY, args, sandbox_.env, station_);
    killTimer_ = std::make_unique<test::CKillTimer>(station_process_->Pid(), std::chrono::seconds(120));
    ASSERT_TRUE(station_process_->WaitForStderrLine("running in")) << station_process_->Stderr();
    webPort_ = test::PortAfter(station_process_->Stderr(), "web server on port ");
    pollPort_ = test::PortAfter(station_process_->Stderr(), "polling server on port ");
    ASSERT_GT(webPort_, 0) << station_process_->Stderr();
    ASSERT_GT(pollPort_, 0) << station_process_->Stderr();
  }

  // curl's exit status; the body in `body`.
  int Fetch(const std::string& target, std::string* body = nullptr) {
    std::string out;
    std::string err;
    const int status = test::RunToEnd("/usr/bin/curl", {"-s", "--max-time", "20", "-o", "-", Url(target)},
                                      sandbox_.env, station_, &out, &err);
    if (body != nullptr) *body = out;
    return status;
  }
  std::string Url(const std::string& target) const {
    return "http://127.0.0.1:" + std::to_string(webPort_) + target;
  }
  // Runs admin.sys command `letter` with a fresh login response for the network password.
  int Command(char letter, std::string* body = nullptr, const std::string& password = kNetworkPassword) {
    std::string challenge;
    if (Fetch(std::string("/admin.sys?r_") + kClient, &challenge) != 0 || challenge.size() != 10) return -1;
    return Fetch(std::string("/admin.sys?") + letter + "_" + kClient + "_" + LoginResponseFor(password, challenge),
                 body);
  }
  // Line `number` (from 1) of the status text.
  std::string StatusLine(int number) {
    std::string status;
    if (Command('a', &status) != 0) return "(no status)";
    std::istringstream lines(status);
    std::string line;
    for (int i = 0; i < number && std::getline(lines, line);) ++i;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  // Waits until status line `number` reads `expected`; the commands act on the station's main
  // thread after their reply.
  bool StatusBecomes(int number, const std::string& expected) {
    for (int i = 0; i < 400; ++i) {
      if (StatusLine(number) == expected) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // True once "kv.jpg" with `query` answers with a JPEG, within 10 s.
  bool LivePictureComes(const std::string& query = "") {
    std::string picture;
    for (int i = 0; i < 200; ++i) {
      if (Fetch("/kv.jpg" + query, &picture) == 0 && picture.starts_with("\xFF\xD8")) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  // Waits until `path` exists, within 30 s.
  static bool Appears(const std::string& path) {
    for (int i = 0; i < 600 && !fs::exists(path); ++i) std::this_thread::sleep_for(50ms);
    return fs::exists(path);
  }
  std::string AccessLogText() const {
    std::string text;
    if (!fs::exists(station_ + "/web/logs")) return text;
    for (const auto& entry : fs::directory_iterator(station_ + "/web/logs")) {
      std::ifstream file(entry.path());
      std::ostringstream bytes;
      bytes << file.rdbuf();
      text += bytes.str();
    }
    return text;
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  std::unique_ptr<test::ChildProcess> station_process_;
  std::unique_ptr<test::CKillTimer> killTimer_;
  int webPort_ = 0;
  int pollPort_ = 0;
};

TEST_F(WebStationCli, ClientLogsInSeesThePictureAndDrivesTheStation) {
  ASSERT_NO_FATAL_FAILURE(StartStation(true));
  std::string page;
  ASSERT_EQ(Fetch("/", &page), 0);
  EXPECT_NE(page.find("<html"), std::string::npos) << page.substr(0, 200);
  EXPECT_EQ(station_process_->Stderr().find("no start page"), std::string::npos);

  // A wrong response is refused, and the challenge is used up by it.
  EXPECT_EQ(Command('a', nullptr, "not the password"), kCurlEmptyReply);
  EXPECT_TRUE(StatusBecomes(11, "YES"));  // monitoring runs (AutoStart)

  // The live picture after a login: a JPEG made from the camera's picture.
  std::string challenge;
  ASSERT_EQ(Fetch(std::string("/admin.sys?r_") + kClient, &challenge), 0);
  std::string ok;
  ASSERT_EQ(Fetch(std::string("/admin.sys?b_") + kClient + "_" + LoginResponseFor(kNetworkPassword, challenge), &ok), 0);
  EXPECT_EQ(ok, "OK");
  EXPECT_TRUE(LivePictureComes(std::string("?") + kClient)) << "no live picture";

  // Detection off and on again, an alarm, its end: each seen in the status text.
  ASSERT_EQ(Command('n', &ok), 0);
  EXPECT_EQ(ok, "OK");
  EXPECT_TRUE(StatusBecomes(10, "NO"));
  EXPECT_EQ(Poll(pollPort_), 0);
  ASSERT_EQ(Command('o'), 0);
  EXPECT_TRUE(StatusBecomes(9, "YES"));
  EXPECT_EQ(StatusLine(12).rfind("event_", 0), 0u) << "the alarm's event is listed";
  ASSERT_EQ(Command('f'), 0);
  EXPECT_TRUE(StatusBecomes(9, "NO"));
  EXPECT_EQ(Poll(pollPort_), 0);
  ASSERT_EQ(Command('m'), 0);
  EXPECT_TRUE(StatusBecomes(10, "YES"));

  // "w" switches the web server off; the polling server stays.
  ASSERT_EQ(Command('w'), 0);
  for (int i = 0; i < 200 && Fetch("/") == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(Fetch("/"), 0);
  EXPECT_EQ(Poll(pollPort_), 0);

  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
  // The access log was written at exit, with the commands and the login.
  const std::string log = AccessLogText();
  EXPECT_NE(log.find("Login"), std::string::npos) << log;
  EXPECT_NE(log.find("Clear alarm"), std::string::npos) << log;
}

TEST_F(WebStationCli, EmptyNetworkPasswordRefusesEveryCommand) {
  ASSERT_NO_FATAL_FAILURE(StartStation(false));
  for (const std::string& password : {std::string(), std::string(kNetworkPassword)}) {
    EXPECT_EQ(Command('a', nullptr, password), kCurlEmptyReply);
    EXPECT_EQ(Command('s', nullptr, password), kCurlEmptyReply);
  }
  // What needs no password still answers.
  std::string answer;
  ASSERT_EQ(Fetch("/admin.sys?q_0123456789", &answer), 0);
  EXPECT_EQ(answer.substr(0, 1), "N");
  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
}

TEST_F(WebStationCli, AStationDirectoryWithoutTheWebPagesSaysSoAndServesTheLivePicture) {
  fs::remove_all(station_ + "/web");
  ASSERT_NO_FATAL_FAILURE(StartStation(false));
  EXPECT_NE(station_process_->Stderr().find("korvan: no start page " + station_ + "/web/index.html"),
            std::string::npos)
      << station_process_->Stderr();
  EXPECT_TRUE(LivePictureComes());
  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
}

TEST_F(WebStationCli, ImagePasswordGuardsEveryPictureRecordingAndListing) {
  // A published JPG archive with one alarm's picture, and a video log with a recording and its index.
  const std::string alarm = "20260504_102030";
  const std::string picture = alarm + "0001.jpg";
  fs::create_directories(station_ + "/jpg/" + alarm);
  fs::copy_file(station_ + "/camera.jpg", station_ + "/jpg/" + alarm + "/" + picture);
  fs::create_directories(station_ + "/avi");
  std::ofstream(station_ + "/avi/20260504_1000.avi") << "RIFF recording";
  std::ofstream(station_ + "/avi/kv_avi.bin") << "index records";
  ASSERT_NO_FATAL_FAILURE(StartStation(StationOptions{.withPassword = true, .guardPictures = true}));

  // An alarm gives the event pictures; the live picture is saved to its file as well.
  ASSERT_TRUE(StatusBecomes(11, "YES"));  // monitoring runs, so the alarm is taken
  ASSERT_EQ(Command('o'), 0);
  ASSERT_TRUE(StatusBecomes(9, "YES"));
  const std::string eventPicture = StatusLine(12);
  ASSERT_EQ(eventPicture.rfind("event_", 0), 0u) << eventPicture;
  ASSERT_TRUE(Appears(station_ + "/web/" + eventPicture));
  ASSERT_TRUE(Appears(station_ + "/web/kv_live.jpg"));

  // Each address (the client goes first in its query, what follows it after "&") and what its
  // answer holds.
  const std::string jpeg = "\xFF\xD8";
  const struct {
    std::string path, rest, holds;
  } guarded[] = {
      {"/kv.jpg", "", jpeg},
      {"/" + eventPicture, "", jpeg},
      {"/kv_live.jpg", "", jpeg},
      {"/archivedjpgs.html", "", "archivedjpgs.html?" + std::string(kClient) + "&" + alarm},
      {"/archivedjpgs.html", "&" + alarm, "kv_archivedjpg/" + alarm + "/" + picture + "?" + kClient},
      {"/archivedavis.html", "", "kv_archivedavi/20260504_1000.avi?" + std::string(kClient)},
      {"/kv_archivedjpg/" + alarm + "/" + picture, "", jpeg},
      {"/kv_archivedavi/20260504_1000.avi", "", "RIFF recording"},
      {"/kv_archivedavi/kv_avi.bin", "", "index records"},
  };
  const std::string streamStart = "HTTP/1.0 200 OK";
  const auto everythingRefused = [&](const std::string& why) {
    for (const auto& address : guarded) {
      const std::string anonymous = address.path + (address.rest.empty() ? "" : "?" + address.rest.substr(1));
      EXPECT_EQ(Fetch(anonymous), kCurlEmptyReply) << anonymous << " " << why;
      EXPECT_EQ(Fetch(address.path + "?" + kClient + address.rest), kCurlEmptyReply) << address.path << " " << why;
    }
    EXPECT_EQ(FirstBytes(webPort_, "/stream.mjpg", streamStart.size()), "") << why;
    EXPECT_EQ(FirstBytes(webPort_, std::string("/stream.mjpg?") + kClient, streamStart.size()), "") << why;
  };
  everythingRefused("before the login");
  // The network password is not the one for pictures.
  std::string challenge;
  std::string ok;
  ASSERT_EQ(Fetch(std::string("/admin.sys?r_") + kClient, &challenge), 0);
  EXPECT_EQ(Fetch(std::string("/admin.sys?b_") + kClient + "_" + LoginResponseFor(kNetworkPassword, challenge)),
            kCurlEmptyReply);
  everythingRefused("after a login with the network password");
  // What shows no camera picture needs no login.
  std::string body;
  EXPECT_EQ(Fetch("/", &body), 0);
  EXPECT_NE(body.find("<html"), std::string::npos);
  EXPECT_EQ(Fetch("/noimage.jpg", &body), 0);
  EXPECT_TRUE(body.starts_with(jpeg));

  ASSERT_EQ(Fetch(std::string("/admin.sys?r_") + kClient, &challenge), 0);
  ASSERT_EQ(Fetch(std::string("/admin.sys?b_") + kClient + "_" + LoginResponseFor(kImagePassword, challenge), &ok), 0);
  ASSERT_EQ(ok, "OK");
  for (const auto& address : guarded) {
    const std::string target = address.path + "?" + kClient + address.rest;
    EXPECT_EQ(Fetch(target, &body), 0) << target;
    EXPECT_NE(body.find(address.holds), std::string::npos) << target << ": " << body.substr(0, 300);
  }
  EXPECT_EQ(FirstBytes(webPort_, std::string("/stream.mjpg?") + kClient, streamStart.size()), streamStart);
  // Another client is not logged in by this one's login.
  EXPECT_EQ(Fetch("/kv.jpg?9876543210"), kCurlEmptyReply);
  EXPECT_EQ(Fetch("/archivedjpgs.html?9876543210"), kCurlEmptyReply);

  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
}

TEST_F(WebStationCli, ACameraStationWritesItsAccessLogIntoTheDirectoryItMade) {
  ASSERT_NO_FATAL_FAILURE(StartStation(StationOptions{.camera = true}));
  const std::string logs = station_ + "/web/logs/";
  ASSERT_TRUE(fs::is_directory(logs + "cam0"));
  ASSERT_EQ(Fetch("/"), 0);
  EXPECT_EQ(Fetch("/missing.html?x"), kCurlEmptyReply);

  // The day file comes with the next flush, while the station runs.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char day[16];
  std::strftime(day, sizeof day, "%y%m%d.txt", &local);
  const std::string dayFile = logs + "cam0/" + day;
  ASSERT_TRUE(Appears(dayFile)) << "no " << dayFile;
  std::string text;
  for (int i = 0; i < 600 && text.find("missing.html") == std::string::npos; ++i) {
    std::ifstream file(dayFile);
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (text.find("missing.html") == std::string::npos) std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(text.find("Start session"), std::string::npos) << text;
  EXPECT_NE(text.find("/web/index.html \r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("/web/missing.html  ?x\r\nE "), std::string::npos) << text;
  // One directory for the camera's log, the one it writes to.
  std::vector<std::string> directories;
  for (const auto& entry : fs::directory_iterator(logs)) directories.push_back(entry.path().filename().string());
  EXPECT_EQ(directories, std::vector<std::string>{"cam0"});

  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
}

TEST_F(WebStationCli, StopsPromptlyWithClientsConnected) {
  ASSERT_NO_FATAL_FAILURE(StartStation(true));
  // A client that sends nothing, and a live stream that is being watched.
  const int idle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(webPort_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(idle, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  test::ChildProcess stream("/usr/bin/curl", {"-s", "-N", "-o", "/dev/null", Url("/stream.mjpg")}, sandbox_.env,
                            station_);
  std::this_thread::sleep_for(500ms);

  // A station whose stop overran its bound would exit with the stuck status instead.
  station_process_->Signal(SIGTERM);
  EXPECT_EQ(station_process_->Wait(), 0) << station_process_->Stderr();
  stream.Signal(SIGTERM);
  stream.Wait();
  ::close(idle);
}

}  // namespace
}  // namespace korvan
