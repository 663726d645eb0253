// A headless station on the FTP picture source against a real FTP server on loopback: a figure
// walking through the served picture raises an alarm, and the station follows the server
// through an outage without a restart.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "common/free_port.h"
#include "common/walking_camera.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kFtpServer = std::string(KORVAN_TEST_DATA_DIR) + "/ftp_test_server.py";

// The FTP camera at 320 x 240 with a password stored in the clear, as earlier installations did.
std::string FtpCameraSettings(int port) {
  char text[1024];
  std::snprintf(text, sizeof text,
                "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=\"V3.0_S\"\n\n"
                "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Capture]\n"
                "\"DeviceType\"=dword:0000000a\n\"SelectedDevice\"=dword:00000000\n"
                "\"FTPHost\"=\"127.0.0.1\"\n\"FTPPort\"=dword:%08x\n\"FTPUser\"=\"camera\"\n"
                "\"FTPPassword\"=\"pw\"\n\"FTPPassive\"=dword:00000001\n\"FTPFile\"=\"camera.jpg\"\n"
                "\"FTPDelFile\"=dword:00000000\n\"FTPSizeX\"=dword:00000140\n\"FTPSizeY\"=dword:000000f0\n\n"
                "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
                "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000002\n",
                static_cast<unsigned>(port));
  return text;
}

class FtpStation : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_);
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, FtpCameraSettings(port_), &err), 0) << err;
  }
  void TearDown() override {
    camera_.reset();
  }
  std::unique_ptr<test::ChildProcess> StartServer() {
    auto server = std::make_unique<test::ChildProcess>(
        "/usr/bin/python3",
        std::vector<std::string>{kFtpServer, std::to_string(port_), root_, "camera", "pw", temp_.Path() + "/ftp.log"});
    EXPECT_TRUE(server->WaitForStderrLine("ready")) << server->Stderr();
    return server;
  }
  // The camera: a textured room, rewritten every 100 ms; a figure crosses it while walking.
  void StartCamera() { camera_ = std::make_unique<test::CWalkingCamera>(root_ + "/camera.jpg"); }

  // What the server saw, for a failure's message.
  std::string ServerLog() const {
    std::ifstream log(temp_.Path() + "/ftp.log");
    return "server log:\n" + std::string(std::istreambuf_iterator<char>(log), {});
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string root_ = temp_.Path() + "/ftp";
  const int port_ = test::FreePort();
  std::unique_ptr<test::CWalkingCamera> camera_;
};

TEST_F(FtpStation, WalkThroughAlarmsAndAServerOutageIsFollowed) {
  auto server = StartServer();
  StartCamera();
  test::ChildProcess station(KORVAN_BINARY, {"--headless"}, sandbox_.env, sandbox_.station);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(90));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  std::this_thread::sleep_for(2s);
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr() << ServerLog();
  camera_->SetWalking(false);

  // The server goes away: the station tells it once and keeps running.
  server->Signal(SIGTERM);
  server->Wait();
  ASSERT_TRUE(station.WaitForStderrLine("has stopped delivering pictures")) << station.Stderr() << ServerLog();
  std::this_thread::sleep_for(3s);
  server = StartServer();
  ASSERT_TRUE(station.WaitForStderrLine("delivers pictures again")) << station.Stderr() << ServerLog();

  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  server->Signal(SIGTERM);
  server->Wait();
  EXPECT_EQ(station.Stderr().find("has stopped delivering pictures"),
            station.Stderr().rfind("has stopped delivering pictures"))
      << "told once: " << station.Stderr();
  // The connection is kept from picture to picture: a login for the run and one after the
  // server came back (maybe a few more where a busy machine let a reply time out), never one
  // per picture as with "disconnect after".
  std::ifstream log(temp_.Path() + "/ftp.log");
  int logins = 0;
  int sent = 0;
  for (std::string line; std::getline(log, line);) {
    logins += line == "login camera" ? 1 : 0;
    sent += line.rfind("sent ", 0) == 0 ? 1 : 0;
  }
  EXPECT_GE(logins, 2);
  EXPECT_LT(logins, sent) << logins << " logins for " << sent << " pictures";
}

}  // namespace
}  // namespace korvan
