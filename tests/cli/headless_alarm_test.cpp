// A headless station on the picture-file source, end to end: a person walks through a quiet
// scene, the station raises an alarm, saves the frames from before it and its own pictures into
// one alarm directory, ends the alarm after the margin and closes cleanly.
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "common/walking_camera.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSettings =
    test::PictureFileCameraSettings(false, 100, 0) +
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Archive]\n"
    "\"JPGEnable\"=dword:00000001\n\"JPGSaveRate\"=dword:000000c8\n\"JPGEnablePrev\"=dword:00000001\n"
    "\"JPGMaxImages\"=dword:00000003\n\"JPGTimeBetween\"=dword:00000064\n\n"
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
    "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000002\n";

// Local time as the station names its pictures, to the millisecond.
std::string PictureName(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  char name[64];
  std::snprintf(name, sizeof name, "%04d%02d%02d_%02d%02d%02d%04d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms));
  return name;
}

class HeadlessAlarm : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, kSettings, &err), 0) << err;
  }
  // The camera: a textured room, rewritten every 100 ms; while walking a bright figure moves.
  void StartCamera() { camera_ = std::make_unique<test::CWalkingCamera>(station_ + "/camera.jpg"); }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  const std::map<std::string, std::string> env_ = sandbox_.env;
  std::unique_ptr<test::CWalkingCamera> camera_;
};

TEST_F(HeadlessAlarm, WalkThroughRaisesOneAlarmWithPicturesAndEndsAfterTheMargin) {
  StartCamera();
  test::ChildProcess station(KORVAN_BINARY, {"--headless"}, env_, station_);
  // Waits below end at the latest when the station is gone: never let it run for ever.
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  // Quiet for a while: the detector starts from the room as the first picture shows it, and an
  // unchanged room raises no alarm.
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(station.Stderr().find("alarm began"), std::string::npos) << station.Stderr();

  const auto walkStart = std::chrono::system_clock::now();
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began, pictures in ")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("Start alarming...")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("Alarming finished!")) << station.Stderr();
  std::this_thread::sleep_for(1500ms);
  camera_->SetWalking(false);
  EXPECT_EQ(station.Stderr().find("alarm ended"), std::string::npos) << "not while the walk goes on";
  ASSERT_TRUE(station.WaitForStderrLine("alarm ended")) << station.Stderr();

  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();

  // One alarm directory below jpg/ with the frames of before the alarm and its own pictures.
  std::vector<fs::path> alarms;
  for (const auto& entry : fs::directory_iterator(station_ + "/jpg")) alarms.push_back(entry.path());
  ASSERT_EQ(alarms.size(), 1u);
  std::vector<std::string> pictures;
  for (const auto& entry : fs::directory_iterator(alarms[0])) pictures.push_back(entry.path().filename().string());
  std::sort(pictures.begin(), pictures.end());
  const std::string walkStartName = PictureName(walkStart) + ".jpg";
  const auto before = std::count_if(pictures.begin(), pictures.end(),
                                    [&](const std::string& name) { return name < walkStartName; });
  EXPECT_GE(before, 1) << "frames from before the alarm";
  EXPECT_LE(before, 3) << "at most JPGMaxImages of them";
  // About every 200 ms while the alarm lasted (1.5 s of walking and 2 s of margin at least).
  EXPECT_GE(pictures.size() - static_cast<std::size_t>(before), 8u);
  for (const std::string& name : pictures) {
    CFrameImage picture;
    EXPECT_TRUE(DecodeJpegFile(alarms[0].string() + "/" + name, picture)) << name;
    EXPECT_EQ(picture.Width(), 320);
  }
  std::ifstream log(station_ + "/alarm.log");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("  Start alarming...\n"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("  Alarming finished!\n"), std::string::npos);
}

// The archive on a small file system that is already full: the station still raises its alarm and
// says why its pictures are lost. The file system is a tmpfs mounted in a mount namespace of the
// station's own, so the test needs no rights beyond what unprivileged namespaces give.
TEST_F(HeadlessAlarm, FullArchiveDiskIsReportedWithTheReason) {
  const std::string unshare = "/usr/bin/unshare";
  const std::string archive = station_ + "/jpg";
  fs::create_directories(archive);
  const std::string mount = "mount -t tmpfs -o size=256k tmpfs '" + archive + "'";
  if (!fs::exists(unshare) ||
      test::RunToEnd(unshare, {"-rm", "/bin/sh", "-c", mount}, {}, station_) != 0) {
    GTEST_SKIP() << "no mount namespace with a tmpfs here";
  }
  StartCamera();
  // Mount, fill the file system to the last byte, then become the station (same process).
  const std::string script = mount + " && (cat /dev/zero > '" + archive + "/filler' 2>/dev/null; true) && exec \"$0\" --headless";
  test::ChildProcess station(unshare, {"-rm", "/bin/sh", "-c", script, KORVAN_BINARY}, env_, station_);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  std::this_thread::sleep_for(2s);
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("The alarm pictures cannot be saved: ")) << station.Stderr();
  camera_->SetWalking(false);
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  // Said once for the alarm, not once per picture, with the system's reason.
  const std::string& err = station.Stderr();
  const auto first = err.find("The alarm pictures cannot be saved: ");
  ASSERT_NE(first, std::string::npos) << err;
  const std::string line = err.substr(first, err.find('\n', first) - first);
  EXPECT_TRUE(line.ends_with(": No space left on device")) << line;
  EXPECT_EQ(err.find("The alarm pictures cannot be saved", first + 1), std::string::npos) << err;
}

}  // namespace
}  // namespace korvan
