// A headless station whose JPG archive lies on a small file system of its own (a tmpfs mounted
// in a private mount namespace): the oldest alarm directories go when room runs short, the
// running alarm keeps saving, saving stops with one line when nothing is left to remove and
// picks up again when room returns, and no broken picture is ever left under its final name.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kUnshare = "/usr/bin/unshare";
// Mounts a 4 MiB tmpfs on $0 and runs the rest of the arguments there.
constexpr const char* kMountAndRun = "mount -t tmpfs -o size=4m tmpfs \"$0\" && exec \"$@\"";

// Pictures every 200 ms, an alarm that lasts until the station stops, a quarter of the disk
// kept free.
const std::string kSettings =
    test::PictureFileCameraSettings(false, 100, 0) +
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Archive]\n"
    "\"JPGEnable\"=dword:00000001\n\"JPGSaveRate\"=dword:000000c8\n\"KeepFreePercent\"=dword:00000019\n\n"
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
    "\"Downcount\"=dword:00000000\n\"AlarmMarginType\"=dword:00000001\n";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Writes `bytes` of filler to `path` (or until the file system is full when `bytes` is 0).
void Fill(const std::string& path, std::size_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const std::string chunk(4096, 'f');
  for (std::size_t written = 0; bytes == 0 || written < bytes; written += chunk.size()) {
    if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
  }
  ::close(fd);
}

// Every regular file below `dir` whose name ends in ".jpg" is a whole picture at the frame size.
void ExpectWholePictures(const std::string& dir) {
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".jpg") continue;
    EXPECT_GT(entry.file_size(), 0u) << entry.path();
    CFrameImage picture;
    EXPECT_TRUE(DecodeJpegFile(entry.path().string(), picture)) << entry.path();
    EXPECT_EQ(picture.Width(), 320) << entry.path();
  }
}

std::size_t Pictures(const std::string& dir) {
  std::size_t count = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".jpg") ++count;
  }
  return count;
}

class SpaceGuardCli : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(jpg_);
    // A private mount namespace is what the test needs; without one there is nothing to test.
    std::string err;
    if (test::RunToEnd(kUnshare, {"-rm", "sh", "-c", "mount -t tmpfs tmpfs \"$0\"", jpg_}, {}, "", nullptr, &err) != 0) {
      GTEST_SKIP() << "no private tmpfs mount here: " << err;
    }
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, kSettings, &err), 0) << err;
  }
  void TearDown() override {
    stop_ = true;
    if (camera_.joinable()) camera_.join();
  }

  // The camera: a textured room rewritten every 100 ms with a bright figure walking through.
  void StartCamera() {
    camera_ = std::thread([this] {
      CFrameImage frame;
      frame.Allocate(320, 240);
      for (int tick = 0; !stop_; ++tick) {
        const int figure = 40 + (tick * 12) % 200;
        for (int y = 0; y < 240; ++y) {
          std::uint8_t* row = frame.Row(y);
          for (int x = 0; x < 320; ++x) {
            const bool inside = x >= figure && x < figure + 50 && y >= 60 && y < 200;
            const auto value =
                static_cast<std::uint8_t>(inside ? ((x / 4 + y / 4) % 2 ? 235 : 30) : 60 + (x * 7 + y * 13) % 81);
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = value;
          }
        }
        EncodeToFile(frame, station_ + "/camera.jpg", 80);
        std::this_thread::sleep_for(100ms);
      }
    });
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  const std::string jpg_ = sandbox_.station + "/jpg";
  std::atomic<bool> stop_{false};
  std::thread camera_;
};

TEST_F(SpaceGuardCli, OldestAlarmsMakeRoomAndAFullDiskStopsSavingCleanly) {
  StartCamera();
  while (!fs::exists(station_ + "/camera.jpg")) std::this_thread::yield();
  test::ChildProcess station(kUnshare, {"-rm", "sh", "-c", kMountAndRun, jpg_, KORVAN_BINARY, "--headless"},
                             sandbox_.env, station_);
  const test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  // The archive as the station sees it, inside its own mount namespace.
  const std::string archive = "/proc/" + std::to_string(station.Pid()) + "/root" + jpg_ + "/";
  ASSERT_TRUE(fs::exists(archive)) << archive;

  // Two old alarms and other data, leaving less than a quarter of the 4 MiB free.
  for (const char* old : {"20200101_000000", "20200102_000000"}) {
    fs::create_directories(archive + old);
    Fill(archive + old + "/old.jpg.part", 700 * 1024);
    fs::last_write_time(archive + old, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  }
  fs::last_write_time(archive + "20200101_000000",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 366));
  Fill(archive + "other.bin", 1900 * 1024);

  ASSERT_TRUE(station.WaitForStderrLine("removed the oldest archive: " + jpg_ + "/20200101_000000"))
      << station.Stderr();
  ASSERT_TRUE(station.WaitForStderrLine("alarm began, pictures in ")) << station.Stderr();
  const std::size_t at = station.Stderr().find("alarm began, pictures in ") + 25;
  const std::string alarmDir = station.Stderr().substr(at, station.Stderr().find('\n', at) - at);
  const std::string running = "/proc/" + std::to_string(station.Pid()) + "/root" + alarmDir;
  for (int i = 0; i < 100 && Pictures(running) < 3; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_GE(Pictures(running), 3u) << "the running alarm keeps saving";

  // No room at all: the last old alarm goes, and then saving stops with one line.
  Fill(archive + "more.bin", 0);
  ASSERT_TRUE(station.WaitForStderrLine("alarm pictures are not saved until there is room again")) << station.Stderr();
  EXPECT_NE(station.Stderr().find("removed the oldest archive: " + jpg_ + "/20200102_000000"), std::string::npos);
  EXPECT_TRUE(fs::exists(running)) << "the running alarm's directory stays";
  ExpectWholePictures(archive);
  const std::size_t saved = Pictures(running);

  // Room again: saving picks up.
  fs::remove(archive + "other.bin");
  ASSERT_TRUE(station.WaitForStderrLine("alarm pictures are saved again")) << station.Stderr();
  for (int i = 0; i < 50 && Pictures(running) <= saved; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_GT(Pictures(running), saved);
  ExpectWholePictures(archive);
  EXPECT_EQ(Count(station.Stderr(), "are not saved until there is room again"), 1u) << station.Stderr();

  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
}

}  // namespace
}  // namespace korvan
