// A headless station on a picture file that is looked at only every 12 s: the station monitors
// at that pace, raises an alarm when the picture changes, and ends the alarm with its lines when
// it is closed in the middle of it.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "image/frame_jpeg.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// "FILEType" 1 ("At times") with "FILERefresh" 12000 ms; each picture is deleted once read.
const std::string kSettings =
    test::PictureFileCameraSettings(true, 12000, 1) +
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Archive]\n"
    "\"JPGEnable\"=dword:00000000\n\"AVIEnable\"=dword:00000000\n\n"
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
    "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000002\n";

// Generous bounds that only keep a broken station from hanging the test.
constexpr auto kPictureTaken = 60s;
constexpr int kWatchdogSeconds = 150;

class SlowSource : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, kSettings, &err), 0) << err;
  }

  std::string Camera() const { return station_ + "/camera.jpg"; }
  // A textured room; with `person` a bright figure stands in it.
  void Photograph(bool person) {
    CFrameImage frame;
    frame.Allocate(320, 240);
    for (int y = 0; y < 240; ++y) {
      std::uint8_t* row = frame.Row(y);
      for (int x = 0; x < 320; ++x) {
        const bool inside = person && x >= 120 && x < 170 && y >= 60 && y < 200;
        const auto value = static_cast<std::uint8_t>(inside ? ((x / 4 + y / 4) % 2 ? 235 : 30) : 60 + (x * 7 + y * 13) % 81);
        row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = value;
      }
    }
    ASSERT_TRUE(EncodeToFile(frame, Camera(), 80));
  }
  // The station deletes each picture it has read.
  bool WaitUntilTaken() {
    const auto until = std::chrono::steady_clock::now() + kPictureTaken;
    while (fs::exists(Camera())) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }
  std::string AlarmLog() const {
    std::ifstream log(station_ + "/alarm.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  const std::map<std::string, std::string> env_ = sandbox_.env;
};

TEST_F(SlowSource, MonitorsAtItsPaceAndClosingEndsTheAlarm) {
  Photograph(false);
  test::ChildProcess station(KORVAN_BINARY, {"--headless"}, env_, station_);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(kWatchdogSeconds));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();

  // Two looks at the quiet room: the first is the scene the detector starts from.
  ASSERT_TRUE(WaitUntilTaken()) << "first picture never read";
  Photograph(false);
  ASSERT_TRUE(WaitUntilTaken()) << "second picture never read";
  std::this_thread::sleep_for(1s);  // lets the station act on the second picture
  EXPECT_EQ(AlarmLog().find("Start alarming..."), std::string::npos) << "an unchanged room is no alarm";

  Photograph(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();

  const std::string err = station.Stderr();
  const auto began = err.find("alarm began");
  EXPECT_NE(err.find("korvan: alarm ended", began), std::string::npos) << err;
  EXPECT_EQ(err.find("no pictures"), std::string::npos) << "12 s is the source's pace: " << err;
  const std::string log = AlarmLog();
  EXPECT_NE(log.find("  Start alarming...\n"), std::string::npos) << log;
  // The sequence either finished before the stop or was terminated by it: the termination
  // lines belong only to a sequence that still ran.
  const bool finished = log.find("  Alarming finished!\n") != std::string::npos;
  const bool terminated = log.find("  Start terminate alarming!\n") != std::string::npos &&
                          log.find("  Alarming terminated!\n") != std::string::npos;
  EXPECT_TRUE(finished || terminated) << log;
}

}  // namespace
}  // namespace korvan
