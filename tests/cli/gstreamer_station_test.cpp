// Headless stations on pipeline cameras: a test pattern with a moving ball, and a network camera
// served over RTSP on loopback that goes away for a while and comes back. The ball moves on a grey
// background at 320 x 240, so that the detector's default sensitivity keeps seeing it: on black,
// every block holds background pixels of 0, which the lighting test rejects, and at 160 x 120 the
// ball moves too little from one picture to the next.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/free_port.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPython = "/usr/bin/python3";
const std::string kRtspServer = std::string(KORVAN_TEST_DATA_DIR) + "/rtsp_test_server.py";
constexpr const char* kGrey = "0xff606060";

// A "Capture" section for the pipeline camera with `values`, and an alarm that may begin at once
// and ends 2 s after the last motion.
std::string PipelineCameraSettings(const std::string& values) {
  return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=\"V3.0_S\"\n\n"
         "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Capture]\n"
         "\"DeviceType\"=dword:00000005\n\"SelectedDevice\"=dword:00000000\n" +
         values +
         "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
         "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000002\n";
}

int Count(const std::string& text, const std::string& part) {
  int seen = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++seen;
  return seen;
}

class GStreamerStation : public ::testing::Test {
 protected:
  void Import(const std::string& settings) {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, settings, &err), 0) << err;
  }
  // The station; killed after `seconds` at the latest, so that no wait below can hang.
  test::ChildProcess& StartStation(int seconds) {
    station_ = std::make_unique<test::ChildProcess>(KORVAN_BINARY, std::vector<std::string>{"--headless"},
                                                     sandbox_.env, sandbox_.station);
    killTimer_ = std::make_unique<test::CKillTimer>(station_->Pid(), std::chrono::seconds(seconds));
    return *station_;
  }
  void TearDown() override { killTimer_.reset(); }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  std::unique_ptr<test::ChildProcess> station_;
  std::unique_ptr<test::CKillTimer> killTimer_;  // after the station: ends before it
};

TEST_F(GStreamerStation, MovingBallOnATestSourceRaisesAnAlarm) {
  Import(PipelineCameraSettings(
      "\"DSSource\"=dword:00000002\n"
      "\"DSPipeline\"=\"videotestsrc is-live=true pattern=ball background-color=" + std::string(kGrey) +
      " ! video/x-raw,width=320,height=240,framerate=10/1\"\n"));
  test::ChildProcess& station = StartStation(60);
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
}

// The station tells the loss and the return once each, and the moving ball alarms again after
// the camera came back, without a restart.
TEST_F(GStreamerStation, RtspCameraAlarmsAndIsFollowedThroughAnOutage) {
  const std::string port = std::to_string(test::FreePort());
  const std::vector<std::string> serve{kRtspServer, port, "320", "240", "10", "ball", kGrey};
  auto server = std::make_unique<test::ChildProcess>(kPython, serve);
  ASSERT_TRUE(server->WaitForStderrLine("ready")) << server->Stderr();
  Import(PipelineCameraSettings("\"DSSource\"=dword:00000001\n\"DSUrl\"=\"rtsp://127.0.0.1:" + port +
                                "/camera\"\n"));
  test::ChildProcess& station = StartStation(60);
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();

  // The camera goes away: the loss is told once, and the alarm it interrupted ends by its margin.
  server->Signal(SIGTERM);
  server->Wait();
  ASSERT_TRUE(station.WaitForStderrLine("has stopped delivering pictures")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrCount("alarm ended", Count(station.Stderr(), "alarm began")))
      << station.Stderr();
  const int alarmsBeforeReturn = Count(station.Stderr(), "alarm began");

  // It comes back on the same address: the return is told once and motion alarms again.
  server = std::make_unique<test::ChildProcess>(kPython, serve);
  ASSERT_TRUE(server->WaitForStderrLine("ready")) << server->Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("delivers pictures again")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrCount("alarm began", alarmsBeforeReturn + 1)) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  server->Signal(SIGTERM);
  server->Wait();

  EXPECT_EQ(Count(station.Stderr(), "has stopped delivering pictures"), 1) << station.Stderr();
  EXPECT_EQ(Count(station.Stderr(), "delivers pictures again"), 1) << station.Stderr();
}

// A network camera that is down when the station starts: the first error names its address and
// says the connection was refused, once; the camera is tried again with growing pauses, and once it
// is up, monitoring begins and its motion raises an alarm, without a restart.
TEST_F(GStreamerStation, RtspCameraDownAtTheStartIsWaitedForAndAlarmsOnceItComes) {
  const std::string port = std::to_string(test::FreePort());
  const std::string address = "rtsp://viewer@127.0.0.1:" + port + "/camera";
  Import(PipelineCameraSettings("\"DSSource\"=dword:00000001\n\"DSUrl\"=\"" + address + "\"\n"));
  test::ChildProcess& station = StartStation(90);
  ASSERT_TRUE(station.WaitForStderrLine(address + ": connection refused")) << station.Stderr();
  // Headless, the error and its second line make one line of standard error.
  EXPECT_NE(station.Stderr().find("There was an error while initializing capture device. " + address +
                                  ": connection refused"),
            std::string::npos)
      << station.Stderr();

  // Only now does the camera come up.
  const std::vector<std::string> serve{kRtspServer, port, "320", "240", "10", "ball", kGrey};
  test::ChildProcess server(kPython, serve);
  ASSERT_TRUE(server.WaitForStderrLine("ready")) << server.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  server.Signal(SIGTERM);
  server.Wait();
  EXPECT_EQ(Count(station.Stderr(), "There was an error while initializing capture device."), 1) << station.Stderr();
}

}  // namespace
}  // namespace korvan
