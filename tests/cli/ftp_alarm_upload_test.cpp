// A headless station uploads its alarm to a real FTP server on loopback: the alarm's pictures
// and the event picture in the directories the settings name, then the newest pictures under one
// fixed name while the alarm lasts. With a wrong password the upload is reported incomplete,
// and the password shows nowhere.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/free_port.h"
#include "common/walking_camera.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kServerScript = std::string(KORVAN_TEST_DATA_DIR) + "/ftp_upload_server.py";
constexpr const char* kPassword = "up load 7";

std::string Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

class FtpAlarmUpload : public ::testing::Test {
 protected:
  void TearDown() override {
    camera_.reset();
    if (server_) {
      server_->Signal(SIGTERM);
      server_->Wait();
    }
  }

  void Configure(const std::string& password) {
    fs::create_directories(root_);
    // The web root as the station ships it: the upload's web files include its "noimage.gif".
    fs::copy(fs::path(KORVAN_SOURCE_DIR) / "resources/station/web", station_ + "/web", fs::copy_options::recursive);
    server_ = std::make_unique<test::ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{kServerScript, std::to_string(port_), root_, "camera", kPassword, temp_.File("ftp.log")});
    ASSERT_TRUE(server_->WaitForStderrLine("ready")) << server_->Stderr();
    // The station reads the password under the key of its own file system.
    const std::string cipher = EncryptPassword(password, BuildMachineKey(station_ + "/"));
    const std::string settings =
        test::PictureFileCameraSettings(false, 100, 0) +
        "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Archive]\n"
        "\"JPGEnable\"=dword:00000001\n\"JPGSaveRate\"=dword:000000c8\n\"JPGEnablePrev\"=dword:00000001\n"
        "\"JPGMaxImages\"=dword:00000003\n\"JPGTimeBetween\"=dword:00000064\n\n"
        "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
        "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000002\n"
        "\"FTPService\"=dword:00000001\n\"FTPServer\"=\"127.0.0.1\"\n\"FTPPort\"=dword:" +
        Hex(static_cast<std::uint32_t>(port_)) +
        "\n\"FTPUser\"=\"camera\"\n\"FTPPasswd\"=\"" + cipher +
        "\"\n\"FTPPassive\"=dword:00000001\n\"FTPDirJPG\"=\"alarms\\\\cam\"\n\"FTPDirWeb\"=\"site\"\n"
        "\"FTPCont\"=dword:00000001\n\"FTPContTime\"=dword:0000012c\n\"FTPSame\"=dword:00000001\n"
        "\"FTPSameName\"=\"live.jpg\"\n";
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, settings, &err), 0) << err;
  }
  static std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
  }

  // The camera: a textured room, rewritten every 100 ms; a figure crosses it while walking.
  void StartCamera() { camera_ = std::make_unique<test::CWalkingCamera>(station_ + "/camera.jpg"); }

  // Runs the station through one alarm until `outcome` is logged, the figure walks on until
  // `walkedEnough` holds (at most a minute), and the alarm has ended; its standard error.
  std::string RunAlarm(const char* outcome, const std::function<bool()>& walkedEnough = {}) {
    test::ChildProcess station(KORVAN_BINARY, {"--headless"}, env_, station_);
    const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
    EXPECT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
    std::this_thread::sleep_for(2s);
    camera_->SetWalking(true);
    EXPECT_TRUE(station.WaitForStderrLine("Start FTP uploading...")) << station.Stderr();
    EXPECT_TRUE(station.WaitForStderrLine(outcome)) << station.Stderr();
    if (walkedEnough) {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!walkedEnough() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    }
    camera_->SetWalking(false);
    EXPECT_TRUE(station.WaitForStderrLine("alarm ended")) << station.Stderr();
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(), 0) << station.Stderr();
    return station.Stderr();
  }

  fs::path AlarmDirectory() const {
    std::vector<fs::path> alarms;
    for (const auto& entry : fs::directory_iterator(station_ + "/jpg")) alarms.push_back(entry.path());
    EXPECT_EQ(alarms.size(), 1u);
    return alarms.empty() ? fs::path() : alarms[0];
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  const std::map<std::string, std::string> env_ = sandbox_.env;
  const std::string root_ = temp_.File("ftp");
  const int port_ = test::FreePort();
  std::unique_ptr<test::ChildProcess> server_;
  std::unique_ptr<test::CWalkingCamera> camera_;
};

TEST_F(FtpAlarmUpload, AlarmPicturesEventPictureAndNewestPicturesReachTheServer) {
  Configure(kPassword);
  StartCamera();
  // The alarm lasts until the fixed name holds a picture that is not one of the listed ones.
  const std::string err = RunAlarm("Uploading completed.", [this] {
    const std::string live = Bytes(root_ + "/alarms/cam/live.jpg");
    if (live.empty()) return false;
    for (const auto& entry : fs::directory_iterator(root_ + "/alarms/cam")) {
      if (entry.path().extension() == ".jpg" && entry.path().filename() != "live.jpg" && Bytes(entry.path()) == live) {
        return false;
      }
    }
    return true;
  });
  EXPECT_EQ(err.find(kPassword), std::string::npos);

  // Every picture of the alarm directory at the upload's start, byte for byte.
  const fs::path alarm = AlarmDirectory();
  std::set<std::string> uploaded;
  for (const auto& entry : fs::directory_iterator(root_ + "/alarms/cam")) {
    const std::string name = entry.path().filename().string();
    // The fixed name, and its temporary name when the alarm ended during a continuous upload.
    if (name == "live.jpg" || name.ends_with(".tmp")) continue;
    uploaded.insert(name);
    EXPECT_TRUE(Bytes(entry.path()) == Bytes(alarm / name)) << name;
  }
  EXPECT_FALSE(uploaded.empty());
  // The web files: the empty-slot picture, the events page's copy and the event picture.
  std::set<std::string> site;
  for (const auto& entry : fs::directory_iterator(root_ + "/site")) {
    site.insert(entry.path().filename().string());
    EXPECT_TRUE(Bytes(entry.path()) == Bytes(fs::path(station_) / "web" / entry.path().filename()))
        << entry.path().filename();
  }
  EXPECT_EQ(site, (std::set<std::string>{"noimage.gif", "events.html", "event_1.jpg"}));
  // The fixed name holds a picture saved after the list went up.
  const std::string live = Bytes(root_ + "/alarms/cam/live.jpg");
  ASSERT_FALSE(live.empty());
  bool newer = false;
  for (const auto& entry : fs::directory_iterator(alarm)) {
    if (!uploaded.contains(entry.path().filename().string()) && Bytes(entry.path()) == live) newer = true;
  }
  EXPECT_TRUE(newer);
}

TEST_F(FtpAlarmUpload, WrongPasswordIsReportedIncompleteAndShownNowhere) {
  const std::string wrong = "wrong pass 9";
  Configure(wrong);
  StartCamera();
  const std::string err = RunAlarm("Uploading uncompleted!");
  EXPECT_EQ(err.find(wrong), std::string::npos);
  EXPECT_EQ(err.find("Uploading completed."), std::string::npos);
  EXPECT_EQ(Bytes(station_ + "/alarm.log").find(wrong), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ + "/alarms"));
}

}  // namespace
}  // namespace korvan
