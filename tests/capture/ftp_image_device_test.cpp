// The FTP picture source against a real FTP server on loopback: one login per run or one session
// per picture, deletion only after a clean decode, a server that goes away and comes back.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "capture/capture_test_env.h"
#include "capture/ftp_image_device.h"
#include "common/free_port.h"
#include "common/child_process.h"
#include "image/frame_image.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::Bgr;
using test::Near;

constexpr Bgr kRed{0, 0, 255};
constexpr Bgr kGreen{0, 255, 0};
const std::string kServerScript = std::string(KORVAN_TEST_DATA_DIR) + "/ftp_test_server.py";

class FtpImageDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedKey_ = App().machineKey;
    App().machineKey = MachineKeyFromIdentity("uuid:ftp-test");
    fs::create_directories(root_ + "/cam");
    settings_.host = "127.0.0.1";
    settings_.port = static_cast<std::uint32_t>(port_);
    settings_.user = "camera";
    settings_.password = "pass word";
    settings_.remoteDir = "cam";
    settings_.sizeX = 160;
    settings_.sizeY = 120;
    StartServer();
  }
  void TearDown() override {
    device_.Stop();
    StopServer();
    App().machineKey = savedKey_;
  }

  // `mode` "nodata": the server cannot open data connections.
  void StartServer(const std::string& mode = "") {
    std::vector<std::string> args{kServerScript, std::to_string(port_), root_, "camera", "pass word", log_};
    if (!mode.empty()) args.push_back(mode);
    server_ = std::make_unique<test::ChildProcess>("/usr/bin/python3", args);
    ASSERT_TRUE(server_->WaitForStderrLine("ready")) << server_->Stderr();
  }
  void StopServer() {
    if (!server_) return;
    server_->Signal(SIGTERM);
    server_->Wait();
    server_.reset();
  }
  // A device with `settings_`, ready to start.
  void Prepare() {
    device_.SetDeviceInfo(settings_);
    ASSERT_TRUE(device_.Open(&ui_));
    ASSERT_TRUE(device_.RefreshFormat(&ui_));
  }
  void Upload(Bgr colour) { ASSERT_TRUE(test::ReplaceTestPicture(picture_, 160, 120, test::Solid(colour))); }
  int LogCount(const std::string& line) const {
    std::ifstream log(log_);
    int count = 0;
    for (std::string text; std::getline(log, text);) count += text.rfind(line, 0) == 0 ? 1 : 0;
    return count;
  }
  // The server writes a session's end once it has closed it: a moment after the client is done.
  int WaitForLogCount(const std::string& line, int count) const {
    for (int i = 0; i < 50 && LogCount(line) < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return LogCount(line);
  }
  std::string LogText() const {
    std::ifstream log(log_);
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }
  bool FrameIs(Bgr colour) { return Near(frame_.BgrPixels().Row(60) + 80 * 3, colour); }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  const std::string root_ = env_.Files().Path() + "/ftp";
  const std::string picture_ = root_ + "/cam/image.jpg";
  const std::string log_ = env_.Files().Path() + "/ftp.log";
  const int port_ = test::FreePort();
  std::unique_ptr<test::ChildProcess> server_;
  FtpImageSettings settings_;
  CFtpImageDevice device_;
  CCameraFrame frame_;
  std::string savedKey_;
};

TEST_F(FtpImageDeviceTest, OneLoginPerRunAndEachPictureTakenOnce) {
  Upload(kRed);
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame) << device_.LastError();
  EXPECT_TRUE(FrameIs(kRed));
  EXPECT_FALSE(fs::exists(picture_)) << "deleted once it became a frame";
  // Until the camera uploads the next picture there is nothing new.
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  Upload(kGreen);
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame);
  EXPECT_TRUE(FrameIs(kGreen));
  device_.Stop();
  EXPECT_EQ(LogCount("login camera"), 1);
  EXPECT_EQ(LogCount("sent"), 2);
}

TEST_F(FtpImageDeviceTest, DisconnectAfterMakesOneSessionPerPicture) {
  settings_.disconnectAfter = true;
  settings_.deleteAfterLoad = false;
  settings_.passive = true;
  Upload(kRed);
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_));
  EXPECT_EQ(LogCount("connect"), 0) << "no session before the first picture";
  for (int i = 0; i < 3; ++i) ASSERT_EQ(device_.Grab(frame_), kGrabFrame) << i;
  EXPECT_TRUE(fs::exists(picture_)) << "kept on the server";
  device_.Stop();
  EXPECT_EQ(WaitForLogCount("logout camera", 3), 3) << LogText();
  EXPECT_EQ(LogCount("login camera"), 3);
}

TEST_F(FtpImageDeviceTest, DamagedPictureStaysOnTheServerAndMissingDirectoryMeansTheLoginOne) {
  std::ofstream(picture_) << "not a picture";
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_));
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  EXPECT_TRUE(fs::exists(picture_)) << "only a clean decode deletes";
  device_.Stop();

  settings_.remoteDir = "no/such/dir";
  ASSERT_TRUE(test::ReplaceTestPicture(root_ + "/image.jpg", 160, 120, test::Solid(kGreen)));
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame) << device_.LastError();
  EXPECT_TRUE(FrameIs(kGreen));
}

TEST_F(FtpImageDeviceTest, ServerThatGoesAwayIsLostWithoutAHangAndFoundAgain) {
  settings_.deleteAfterLoad = false;
  Upload(kRed);
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_));
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame);
  StopServer();
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(device_.Grab(frame_), kGrabLost) << device_.LastError();
  EXPECT_EQ(device_.Grab(frame_), kGrabLost) << "connection refused";
  // No hang: a refused connection is told at once, well within the 30 s a transfer may take.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(15));

  // Back on the same port: the connection is built again by the next grab.
  StartServer();
  Upload(kGreen);
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame) << device_.LastError();
  EXPECT_TRUE(FrameIs(kGreen));
  EXPECT_EQ(LogCount("login camera"), 2);

  // A stop during a grab's pause ends the grab early.
  settings_.refreshType = FtpRefreshType::kAtTimes;
  settings_.refreshMs = 60000;
  device_.Stop();
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_));
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device_.WakeGrab();
  });
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  stopper.join();
}

// A data connection that cannot be opened drops the session like a server that went away: the
// grab reports the source lost, so the capture thread tries again after growing pauses instead of
// logging in again at every grab.
TEST_F(FtpImageDeviceTest, FailingDataConnectionIsALostSourceNotAnotherLogin) {
  StopServer();
  StartServer("nodata");
  Upload(kRed);
  Prepare();
  ASSERT_TRUE(device_.Start(&ui_));
  EXPECT_EQ(device_.Grab(frame_), kGrabLost) << LogText();
  device_.Stop();
  EXPECT_EQ(LogCount("login"), 1) << LogText();
}

TEST_F(FtpImageDeviceTest, RefusesLineBreaksAndAWrongLogin) {
  settings_.remoteFile = "image.jpg\r\nDELE other.jpg";
  Prepare();
  EXPECT_FALSE(device_.Start(&ui_));
  settings_.remoteFile = "image.jpg";
  settings_.password = "wrong";
  Prepare();
  EXPECT_FALSE(device_.Start(&ui_)) << "login refused";
  EXPECT_EQ(device_.LastError().find("wrong"), std::string::npos);
}

TEST_F(FtpImageDeviceTest, PasswordIsStoredEncryptedAndAClearOneIsStillRead) {
  ASSERT_TRUE(SaveFtpImageSettings(settings_));
  CSettingsKey key;
  ASSERT_EQ(OpenSettingsSection(key, App().appTitle, "Capture"), 0);
  std::string stored;
  ASSERT_TRUE(LoadString(key, "FTPPassword", stored, 1024));
  EXPECT_EQ(stored.find("pass"), std::string::npos);
  FtpImageSettings loaded;
  ASSERT_TRUE(LoadFtpImageSettings(loaded));
  EXPECT_EQ(loaded, settings_);

  ASSERT_EQ(SaveString(key, "FTPPassword", "old clear"), 0);
  ASSERT_TRUE(LoadFtpImageSettings(loaded));
  EXPECT_EQ(loaded.password, "old clear");
}

}  // namespace
}  // namespace korvan
