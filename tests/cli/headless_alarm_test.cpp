// A headless station on the picture-file source, end to end: a person walks through a quiet
// scene, the station raises an alarm, saves the frames from before it and its own pictures into
// one alarm directory, ends the alarm after the margin and closes cleanly; an archive that cannot
// be written for a while, or a mail server that dribbles, holds neither that alarm nor the next.
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "notify/smtp_test_peers.h"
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

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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

// The archive read-only for 10 s in the middle of an alarm (a read-only bind mount in a mount
// namespace of the station's own, which stops root as well): the loss and the recovery are told
// once each, the alarm saves on once it can, ends by its margin, and the next walk raises the
// next alarm.
TEST_F(HeadlessAlarm, AnArchiveReadOnlyFor10sHoldsNeitherTheAlarmNorTheNext) {
  const std::string unshare = "/usr/bin/unshare";
  const std::string nsenter = "/usr/bin/nsenter";
  const std::string archive = station_ + "/jpg";
  fs::create_directories(archive);
  const std::string bind = "mount --bind '" + archive + "' '" + archive + "'";
  if (!fs::exists(unshare) || !fs::exists(nsenter) ||
      test::RunToEnd(unshare, {"-rm", "/bin/sh", "-c", bind + " && mount -o remount,bind,ro '" + archive + "'"}, {},
                     station_) != 0) {
    GTEST_SKIP() << "no mount namespace with a read-only bind mount here";
  }
  // A margin that outlasts the read-only stretch: the alarm is on throughout.
  std::string err;
  ASSERT_EQ(sandbox_.Import(KORVAN_BINARY,
                            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
                            "\"AlarmMarginTime\"=dword:00000014\n",
                            &err),
            0)
      << err;
  StartCamera();
  test::ChildProcess station(unshare, {"-rm", "/bin/sh", "-c", bind + " && exec \"$0\" --headless", KORVAN_BINARY},
                             env_, station_);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  // Switches the archive as the station sees it, inside its namespace.
  const auto remount = [&](const char* mode) {
    return test::RunToEnd(nsenter, {"-t", std::to_string(station.Pid()), "-U", "-m", "--preserve-credentials",
                                    "mount", "-o", std::string("remount,bind,") + mode, archive},
                          {}, station_);
  };
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("korvan: armed")) << station.Stderr();
  std::this_thread::sleep_for(2s);  // the detector learns the quiet room
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began, pictures in ")) << station.Stderr();
  const auto alarmBegan = std::chrono::steady_clock::now();
  camera_->SetWalking(false);
  ASSERT_EQ(remount("ro"), 0);
  ASSERT_TRUE(station.WaitForStderrLine("The alarm pictures cannot be saved: ")) << station.Stderr();
  const auto readOnly = std::chrono::steady_clock::now();
  // The stretch of the report: the station fails a picture every 200 ms and the space guard
  // looks at the archive at least once meanwhile.
  std::this_thread::sleep_for(10s);
  ASSERT_EQ(remount("rw"), 0);
  ASSERT_TRUE(station.WaitForStderrLine("The alarm pictures are saved again")) << station.Stderr();
  RecordProperty("read_only_seconds", std::to_string(SecondsSince(readOnly)));
  EXPECT_EQ(station.Stderr().find("alarm ended"), std::string::npos) << "the margin outlasts the stretch";
  ASSERT_TRUE(station.WaitForStderrLine("alarm ended")) << station.Stderr();
  RecordProperty("alarm_seconds", std::to_string(SecondsSince(alarmBegan)));

  const auto quiet = std::chrono::steady_clock::now();
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrCount("alarm began, pictures in ", 2)) << station.Stderr();
  RecordProperty("next_alarm_after_seconds", std::to_string(SecondsSince(quiet)));
  camera_->SetWalking(false);
  ASSERT_TRUE(station.WaitForStderrCount("alarm ended", 2)) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();

  const std::string& out = station.Stderr();
  EXPECT_EQ(Count(out, "The alarm pictures cannot be saved: "), 1u) << out;
  EXPECT_NE(out.find("Read-only file system"), std::string::npos) << out;
  EXPECT_EQ(Count(out, "The alarm pictures are saved again"), 1u) << out;
  // The first alarm's directory holds pictures from before and after the read-only stretch.
  std::vector<fs::path> alarms;
  for (const auto& entry : fs::directory_iterator(archive)) alarms.push_back(entry.path());
  std::sort(alarms.begin(), alarms.end());
  ASSERT_EQ(alarms.size(), 2u);
  std::size_t pictures = 0;
  for (const auto& entry : fs::directory_iterator(alarms[0])) pictures += entry.path().extension() == ".jpg";
  EXPECT_GE(pictures, 10u) << "saving went on after the stretch";
}

// A mail server that sends one byte every 15 s: the alarm ends by its margin whatever the mail
// does, the mail gives up at its deadline with one line saying why, and a walk meanwhile raises an
// alarm of its own.
TEST_F(HeadlessAlarm, ADribblingMailServerHoldsNeitherTheAlarmNorTheNext) {
  test::CScriptedPeer dribbling([](int fd) {
    for (const char c : std::string("220 slow.test ready\r\n")) {
      test::CScriptedPeer::Write(fd, std::string(1, c));
      pollfd closed{fd, POLLIN, 0};
      if (poll(&closed, 1, 15000) != 0) return;  // the station gave up
    }
  });
  // The lists' side file: one recipient slot, then one server slot, 151 bytes each.
  std::string lists(2 * 151, '\0');
  lists.replace(0, 17, "owner@example.org");
  lists.replace(151, dribbling.Entry().size(), dribbling.Entry());
  std::ofstream(station_ + "/smtp.cfg", std::ios::binary) << lists;
  std::string err;
  ASSERT_EQ(sandbox_.Import(KORVAN_BINARY,
                            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
                            "\"SMTPEnabled\"=dword:00000001\n\"SMTPAddresses\"=dword:00000001\n"
                            "\"SMTPServers\"=dword:00000001\n\"SMTPOwnAddress\"=\"station@example.org\"\n"
                            "\"SMTPDeadline\"=dword:0000000c\n",
                            &err),
            0)
      << err;
  StartCamera();
  test::ChildProcess station(KORVAN_BINARY, {"--headless"}, env_, station_);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  ASSERT_TRUE(station.WaitForStderrLine("korvan: armed")) << station.Stderr();
  std::this_thread::sleep_for(2s);  // the detector learns the quiet room
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
  const auto alarmBegan = std::chrono::steady_clock::now();
  ASSERT_TRUE(station.WaitForStderrLine("Start sending mails...")) << station.Stderr();
  const auto mailBegan = std::chrono::steady_clock::now();
  camera_->SetWalking(false);
  ASSERT_TRUE(station.WaitForStderrLine("alarm ended")) << station.Stderr();
  RecordProperty("alarm_seconds", std::to_string(SecondsSince(alarmBegan)));
  EXPECT_EQ(station.Stderr().find("Sending uncompleted!"), std::string::npos) << "the alarm did not wait for the mail";

  const auto quiet = std::chrono::steady_clock::now();
  camera_->SetWalking(true);
  ASSERT_TRUE(station.WaitForStderrCount("alarm began", 2)) << station.Stderr();
  RecordProperty("next_alarm_after_seconds", std::to_string(SecondsSince(quiet)));
  camera_->SetWalking(false);
  ASSERT_TRUE(station.WaitForStderrLine("Mail not sent: ")) << station.Stderr();
  RecordProperty("mail_seconds", std::to_string(SecondsSince(mailBegan)));
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();

  const std::string& log = station.Stderr();
  const std::size_t failed = log.find("Sending uncompleted!");
  ASSERT_NE(failed, std::string::npos) << log;
  const std::size_t next = log.find('\n', failed) + 1;
  const std::string reason = log.substr(next, log.find('\n', next) - next);
  EXPECT_NE(reason.find("Mail not sent: " + dribbling.Entry() + ": greeting: the deadline of 12 s passed"),
            std::string::npos)
      << log;
  // The next alarm's mail went on its way once the sender was free.
  EXPECT_EQ(Count(log, "Start sending mails..."), 2u) << log;
}

}  // namespace
}  // namespace korvan
