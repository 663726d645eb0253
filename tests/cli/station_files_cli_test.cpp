// Files of the station directory that are not what they should be: a directory, a FIFO, a link
// to an endless device or a file larger than its kind allows. The station never hangs or aborts
// on one; it says in one line which file it ignored, runs on without it and stops on SIGTERM.
// And a stop that hangs is bounded: the station names the step and exits non-zero.
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "image/frame_jpeg.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "detect/region_mask.h"
#include "detect/sensitivity_profile.h"
#include "detect/week_schedule.h"
#include "image/frame_image.h"
#include "station/skin_layout.h"
#include "support/text_table.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kReadyLine = "running in";
constexpr const char* kIgnoredLine = "file ignored: ";

// A picture-file camera watched from the start, so that the mask is read for its frame size, and
// a logo on the pictures.
const std::string kSettings =
    test::PictureFileCameraSettings(false, 100, 0) +
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Image]\n"
    "\"Overlay\"=dword:00000001\n\"BMPFile\"=\"kvlogo.bmp\"\n\n"
    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Preferences]\n"
    "\"AutoStart\"=dword:00000001\n";

enum class Kind { kDirectory, kFifo, kEndlessDevice, kOverSize };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kDirectory: return "directory";
    case Kind::kFifo: return "FIFO";
    case Kind::kEndlessDevice: return "link to /dev/zero";
    case Kind::kOverSize: return "over-size file";
  }
  return "";
}

struct StationFile {
  const char* name;        // below the station directory
  std::uintmax_t overSize;  // a size the station refuses; 0 when only the headers bound reading
};

// Puts `kind` where `path` should be a file.
void MakeBadFile(const fs::path& path, Kind kind, std::uintmax_t overSize) {
  fs::remove_all(path);
  switch (kind) {
    case Kind::kDirectory: fs::create_directory(path); break;
    case Kind::kFifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
    case Kind::kEndlessDevice: fs::create_symlink("/dev/zero", path); break;
    case Kind::kOverSize:
      std::ofstream{path}.close();
      fs::resize_file(path, overSize);  // sparse: costs no disk
      break;
  }
}

// Kills the child if it is still there after a bound no working station comes near, so that a
// hang fails the test instead of stalling it.
class KillGuard {
 public:
  explicit KillGuard(pid_t pid)
      : thread_([this, pid] {
          for (int i = 0; i < 600 && !done_; ++i) std::this_thread::sleep_for(100ms);
          if (!done_) ::kill(pid, SIGKILL);
        }) {}
  ~KillGuard() {
    done_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class StationFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string err;
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, kSettings, &err), 0) << err;
    CFrameImage frame;
    frame.Allocate(320, 240);
    ASSERT_TRUE(EncodeToFile(frame, station_ / "camera.jpg", 80));
  }

  // Starts the station, waits for it to run and to ignore a file, and stops it with SIGTERM; its
  // standard error.
  std::string RunAndStop(const std::vector<std::string>& args, const std::string& what) {
    test::ChildProcess station(KORVAN_BINARY, args, env_, station_.string());
    KillGuard guard(station.Pid());
    EXPECT_TRUE(station.WaitForStderrLine(kReadyLine)) << what << ": " << station.Stderr();
    // Some files are read once the station watches (the mask): wait for the refusal.
    EXPECT_TRUE(station.WaitForStderrLine(kIgnoredLine)) << what << ": " << station.Stderr();
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(), 0) << what << ": " << station.Stderr();
    return station.Stderr();
  }

  void CheckEachKind(const std::vector<StationFile>& files, const std::vector<std::string>& args) {
    for (const StationFile& file : files) {
      for (Kind kind : {Kind::kDirectory, Kind::kFifo, Kind::kEndlessDevice, Kind::kOverSize}) {
        if (kind == Kind::kOverSize && file.overSize == 0) continue;
        const fs::path path = station_ / file.name;
        const std::string what = std::string(file.name) + " as " + KindName(kind);
        MakeBadFile(path, kind, file.overSize);
        const std::string err = RunAndStop(args, what);
        std::size_t lines = 0;
        for (std::size_t at = err.find(kIgnoredLine); at != std::string::npos;
             at = err.find(kIgnoredLine, at + 1)) {
          ++lines;
          const std::string line = err.substr(at, err.find('\n', at) - at);
          EXPECT_NE(line.find(file.name), std::string::npos) << what << ": " << err;
        }
        EXPECT_EQ(lines, 1u) << what << ": " << err;
        fs::remove_all(path);
      }
    }
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  const fs::path station_ = sandbox_.station;
  std::map<std::string, std::string> env_ = sandbox_.env;
};

TEST_F(StationFiles, HeadlessStationIgnoresEachUnusableFileInOneLine) {
  const auto over = [](std::int64_t limit) { return static_cast<std::uintmax_t>(limit) + 1; };
  CheckEachKind({{"titles.txt", over(CTextTable::kMaxFileBytes)},
                 {"mask.dat", over(8 + kMaxStoredMaskPixels)},
                 {"custom.mdp", over(kMaxProfileFileBytes)},
                 {"detection.sch", over(kMaxScheduleFileBytes)},
                 {"kvlogo.bmp", 0}},
                {"--headless"});
}

TEST_F(StationFiles, WindowedStationIgnoresEachUnusableFileInOneLine) {
  fs::copy(fs::path(KORVAN_SOURCE_DIR) / "resources/station", station_,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  env_["QT_QPA_PLATFORM"] = "offscreen";
  CheckEachKind({{"skin/buttons.txt", kMaxSkinLayoutFileBytes + 1},
                 {"splash.jpg", (16u << 20) + 1},
                 {"korvan.png", (4u << 20) + 1}},
                {});
}

TEST_F(StationFiles, AStopThatHangsIsNamedAndTheStationExitsNonZero) {
  // Hung while the main loop runs (the signal cannot be taken) and hung while closing.
  for (const std::string step :
       {"running the main loop", "ending the capture and detection threads"}) {
    env_["KORVAN_TEST_HANG_STEP"] = step;
    test::ChildProcess station(KORVAN_BINARY, {"--headless"}, env_, station_.string());
    KillGuard guard(station.Pid());
    ASSERT_TRUE(station.WaitForStderrLine(kReadyLine)) << station.Stderr();
    station.Signal(SIGTERM);
    EXPECT_EQ(station.Wait(), 3) << step << ": " << station.Stderr();
    EXPECT_NE(station.Stderr().find("korvan: the station did not stop within 10 s: " + step +
                                    " did not finish\n"),
              std::string::npos)
        << station.Stderr();
  }
}

}  // namespace
}  // namespace korvan
