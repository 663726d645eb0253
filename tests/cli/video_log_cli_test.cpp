// The video log from outside: a headless station killed while it records, and --replay of the
// frames of an AVI file.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "archive/avi_reader.h"
#include "archive/avi_writer.h"
#include "archive/video_log_index.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "tests/archive/avi_test_support.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ten frames a file, a frame every 100 ms.
const std::string kSettings = test::PictureFileCameraSettings(false, 100, 0) +
                              "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Archive]\n"
                              "\"AVIEnable\"=dword:00000001\n\n"
                              "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Logging]\n"
                              "\"MaxVidFrames\"=dword:0000000a\n\"NormalRate\"=dword:00000064\n";

// A textured scene with a bright square that moves from frame `moveFrom` on.
void PaintScene(CFrameImage& frame, int index, int moveFrom) {
  frame.Allocate(320, 240);
  const int square = index < moveFrom ? -100 : 20 + (index - moveFrom) * 20;
  for (int y = 0; y < 240; ++y) {
    std::uint8_t* row = frame.Row(y);
    for (int x = 0; x < 320; ++x) {
      const bool inside = x >= square && x < square + 60 && y >= 80 && y < 160;
      const auto value = static_cast<std::uint8_t>(inside ? 240 : 50 + (x * 7 + y * 13) % 61);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = value;
    }
  }
}

class VideoLogStation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, kSettings, &err), 0) << err;
    // The camera: the picture rewritten every 100 ms, as a real one keeps delivering.
    CFrameImage first;
    PaintScene(first, 0, 1000);
    ASSERT_TRUE(EncodeToFile(first, station_ + "/camera.jpg", 80));
    camera_ = std::thread([this] {
      CFrameImage frame;
      for (int tick = 0; !stop_; ++tick) {
        PaintScene(frame, tick % 2, 1000);
        EncodeToFile(frame, station_ + "/camera.jpg", 80);
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (camera_.joinable()) camera_.join();
  }

  // Waits until `path` exists or the station has run too long.
  static bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 600; ++i) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  const std::string avi_ = station_ + "/avi/";
  std::atomic<bool> stop_{false};
  std::thread camera_;
};

TEST_F(VideoLogStation, AStationKilledWhileRecordingLosesNoClosedFileAndItsOpenFileReads) {
  {
    test::ChildProcess station(KORVAN_BINARY, {"--headless"}, sandbox_.env, station_);
    ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
    const bool third = WaitForFile(avi_ + "kv_avi3.avi");
    // Into the third file, a few frames on.
    std::this_thread::sleep_for(350ms);
    station.Signal(SIGKILL);
    EXPECT_EQ(station.Wait(), 128 + SIGKILL);
    ASSERT_TRUE(third) << station.Stderr();
  }
  for (const char* name : {"kv_avi1.avi", "kv_avi2.avi"}) {
    CAviReader reader;
    ASSERT_TRUE(reader.Open(avi_ + name)) << name;
    EXPECT_TRUE(reader.UsedIndex()) << name << " was closed with its index";
    EXPECT_EQ(reader.FrameCount(), 10u) << name;
    const test::ProbeResult probe = test::ProbeAvi(avi_ + name);
    EXPECT_TRUE(probe.ran) << probe.output;
    EXPECT_EQ(probe.frames, 10) << name;
  }
  // The open file has no index; both readers find its whole frames.
  int killedFrames = -1;
  for (int number = 3; fs::exists(avi_ + "kv_avi" + std::to_string(number) + ".avi"); ++number) {
    const std::string name = avi_ + "kv_avi" + std::to_string(number) + ".avi";
    CAviReader reader;
    ASSERT_TRUE(reader.Open(name)) << name;
    const test::ProbeResult probe = test::ProbeAvi(name);
    EXPECT_TRUE(probe.ran) << probe.output;
    EXPECT_EQ(probe.frames, static_cast<int>(reader.FrameCount())) << name;
    CFrameImage frame;
    for (std::uint32_t i = 0; i < reader.FrameCount(); ++i) EXPECT_TRUE(reader.ReadFrame(i, frame)) << i;
    if (!reader.UsedIndex()) killedFrames = static_cast<int>(reader.FrameCount());
  }
  EXPECT_GE(killedFrames, 0) << "one file was left open";

  // The next start closes the killed file in the index and numbers on past it.
  std::vector<AviIndexRecord> before;
  ASSERT_TRUE(LoadIndexFile(avi_ + kAviIndexFileName, before));
  ASSERT_FALSE(before.empty());
  const std::uint32_t lastOpened = before.back().fileNumber;
  {
    test::ChildProcess station(KORVAN_BINARY, {"--headless"}, sandbox_.env, station_);
    ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
    EXPECT_TRUE(WaitForFile(avi_ + "kv_avi" + std::to_string(lastOpened + 1) + ".avi"));
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  }
  std::vector<AviIndexRecord> after;
  ASSERT_TRUE(LoadIndexFile(avi_ + kAviIndexFileName, after));
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after[before.size()].type, kAviFileClosed);
  EXPECT_EQ(after[before.size()].fileNumber, lastOpened);
  EXPECT_EQ(after[before.size() + 1].type, kAviFileOpened);
  EXPECT_EQ(after[before.size() + 1].fileNumber, lastOpened + 1);
  EXPECT_EQ(after.back().type, kAviFileClosed);
}

// A station killed while recording into a file that the file system had zero-filled far ahead:
// the next start must not wait for the walk through that file (its frames are counted for the
// index in the background), so the web server answers at once.
TEST_F(VideoLogStation, AZeroPaddedFileLeftOpenHoldsUpNeitherTheStartNorTheWebServer) {
  constexpr std::uint64_t kPaddedBytes = std::uint64_t{300} * 1024 * 1024;
  {
    CAviWriter writer;
    ASSERT_TRUE(writer.Create(temp_.File("writing.avi"), 320, 240, AviWriterOptions{}));
    CFrameImage frame;
    for (int i = 0; i < 5; ++i) {
      PaintScene(frame, i, 0);
      ASSERT_EQ(writer.Write(frame.View()), AviWriteResult::kWritten);
    }
    fs::create_directories(avi_);
    fs::copy_file(temp_.File("writing.avi"), avi_ + "kv_avi1.avi");
  }
  // Sparse: the test costs no disk space.
  fs::resize_file(avi_ + "kv_avi1.avi", kPaddedBytes);
  AviIndexRecord opened;
  opened.sequence = 1;
  opened.type = kAviFileOpened;
  opened.fileNumber = 1;
  ASSERT_TRUE(SaveIndexFile(avi_ + kAviIndexFileName, {opened}));
  // The shipped pages, so that the start page answers.
  fs::copy(std::string(KORVAN_SOURCE_DIR) + "/resources/station/web", station_ + "/web", fs::copy_options::recursive);

  const auto started = std::chrono::steady_clock::now();
  test::ChildProcess station(KORVAN_BINARY, {"--headless"}, sandbox_.env, station_);
  test::CKillTimer killTimer(station.Pid(), std::chrono::seconds(120));
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  const int port = test::PortAfter(station.Stderr(), "web server on port ");
  ASSERT_GT(port, 0) << station.Stderr();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::string curlErr;
  EXPECT_EQ(test::RunToEnd("/usr/bin/curl", {"-s", "-f", "--max-time", "20", "-o", "/dev/null", url}, {}, station_, nullptr,
                           &curlErr),
            0)
      << curlErr;
  const auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  RecordProperty("start_to_web_answer_ms", static_cast<int>(answered.count()));
  // Generous: a start that walked the file first took over a minute.
  EXPECT_LT(answered, 20s);

  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  std::vector<AviIndexRecord> records;
  ASSERT_TRUE(LoadIndexFile(avi_ + kAviIndexFileName, records));
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[1].type, kAviFileClosed);
  EXPECT_EQ(records[1].fileNumber, 1u);
  EXPECT_EQ(records[1].frame, 4u) << "the five frames before the zeros";
}

// An alarm asked for at the start: the index marks its begin and end with one number, and every
// file closed holds the frames its index record says.
TEST_F(VideoLogStation, AnAlarmIsMarkedInTheIndexAndEveryFileHoldsWhatTheIndexSays) {
  const std::string alarmSettings =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Preferences]\n"
      "\"AutoAlarming\"=dword:00000001\n\n"
      "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
      "\"Downcount\"=dword:00000000\n\"AlarmMarginTime\"=dword:00000001\n";
  std::string err;
  ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, alarmSettings, &err), 0) << err;
  {
    test::ChildProcess station(KORVAN_BINARY, {"--headless"}, sandbox_.env, station_);
    ASSERT_TRUE(station.WaitForStderrLine("alarm began")) << station.Stderr();
    ASSERT_TRUE(station.WaitForStderrLine("alarm ended")) << station.Stderr();
    EXPECT_TRUE(WaitForFile(avi_ + "kv_avi2.avi"));
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  }
  std::vector<AviIndexRecord> records;
  ASSERT_TRUE(LoadIndexFile(avi_ + kAviIndexFileName, records));
  int began = 0;
  int ended = 0;
  for (const AviIndexRecord& record : records) {
    if (record.type == kAviAlarmBegan || record.type == kAviAlarmEnded) {
      (record.type == kAviAlarmBegan ? began : ended) += 1;
      EXPECT_EQ(record.alarmNumber, 1u);
    }
    if (record.type != kAviFileClosed) continue;
    const std::string name = avi_ + "kv_avi" + std::to_string(record.fileNumber) + ".avi";
    const test::ProbeResult probe = test::ProbeAvi(name);
    EXPECT_TRUE(probe.ran) << probe.output;
    EXPECT_EQ(probe.frames, static_cast<int>(record.frame + 1)) << name;
    EXPECT_EQ(probe.width, 320);
  }
  EXPECT_EQ(began, 1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(records.back().type, kAviFileClosed);
}

// The frames of a video file give the very regions that the same pictures as JPEG files give.
TEST(VideoLogReplay, AnAviFileReplaysLikeItsPictures) {
  test::CTempDir work;
  const std::string pictures = work.File("pictures");
  fs::create_directories(pictures);
  CAviWriter writer;
  AviWriterOptions options;
  options.compression = AviCompression::kUncompressed;
  ASSERT_TRUE(writer.Create(work.File("log.avi"), 320, 240, options));
  CFrameImage frame;
  CFrameImage decoded;
  for (int i = 0; i < 30; ++i) {
    PaintScene(frame, i, 20);
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%02d.jpg", i);
    ASSERT_TRUE(EncodeToFile(frame, pictures + name, 90));
    ASSERT_TRUE(DecodeJpegFile(pictures + name, decoded));
    ASSERT_EQ(writer.Write(decoded.View()), AviWriteResult::kWritten);
  }
  ASSERT_TRUE(writer.Close());

  std::string fromPictures;
  std::string fromVideo;
  std::string err;
  ASSERT_EQ(test::RunToEnd(KORVAN_BINARY, {"--replay", pictures}, {}, work.Path(), &fromPictures, &err), 0) << err;
  ASSERT_EQ(test::RunToEnd(KORVAN_BINARY, {"--replay", work.File("log.avi")}, {}, work.Path(), &fromVideo, &err), 0)
      << err;
  EXPECT_EQ(fromVideo, fromPictures);
  EXPECT_NE(fromVideo.find("frame=29 regions="), std::string::npos) << fromVideo;
  EXPECT_NE(fromVideo.find("regions=1"), std::string::npos) << "the square is found";

  ASSERT_TRUE(test::WriteTextFile(work.File("bad.avi"), "not a video"));
  EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, {"--replay", work.File("bad.avi")}, {}, work.Path(), nullptr, &err), 1);
  EXPECT_NE(err.find("bad.avi"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvan
