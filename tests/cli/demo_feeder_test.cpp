// Runs korvan --demo-feeder as a user's script does and reads what it writes.
#include <signal.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "capture/inotify_file_watch.h"
#include "common/child_process.h"
#include "common/temp_dir.h"
#include "platform/file_bytes.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// Generous: the feeder writes ten pictures a second.
constexpr int kWaitMs = 10000;

// Lists the entry names in iteration order, unsorted; the test compares against a single name, so
// order does not matter there.
std::vector<std::string> DirectoryNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

TEST(DemoFeederCli, KeepsReplacingThePictureUntilTerminated) {
  test::CTempDir temp;
  const fs::path dir = fs::path(temp.Path()) / "demo";
  fs::create_directories(dir);
  const std::string picture = (dir / "frame.jpg").string();
  CInotifyFileWatch watch;
  // The watch is set before the feeder starts, so its first write cannot be missed.
  watch.Watch(picture);
  ASSERT_TRUE(watch.IsWatching());

  test::ChildProcess feeder(KORVAN_BINARY, {"--demo-feeder", picture, "--size", "320x240"});
  ASSERT_TRUE(feeder.WaitForStderrLine("demo scene")) << feeder.Stderr();

  // Two different versions of the file, each a whole picture of the asked size.
  std::vector<std::uint8_t> first;
  std::vector<std::uint8_t> second;
  while (!fs::exists(picture)) ASSERT_TRUE(watch.WaitForChange(kWaitMs)) << "no picture written";
  // Reads at most kJpegMaxFileBytes, the JPEG size bound the decoder side uses.
  ASSERT_TRUE(ReadFileBytes(picture, first, kJpegMaxFileBytes));
  // Starts as a copy of the first version and keeps waiting for changes until the bytes differ,
  // with each wait limited to kWaitMs.
  for (second = first; second == first;) {
    ASSERT_TRUE(watch.WaitForChange(kWaitMs)) << "the picture is not rewritten";
    ASSERT_TRUE(ReadFileBytes(picture, second, kJpegMaxFileBytes));
  }
  for (const auto* bytes : {&first, &second}) {
    CFrameImage decoded;
    std::string error;
    ASSERT_TRUE(DecodeJpeg(*bytes, decoded, &error)) << error;
    // 320 × 240 comes from the --size argument.
    EXPECT_EQ(decoded.Width(), 320);
    EXPECT_EQ(decoded.Height(), 240);
  }

  feeder.Signal(SIGTERM);
  EXPECT_EQ(feeder.Wait(), 0) << feeder.Stderr();
  // After SIGTERM, only the target file may remain in the directory.
  EXPECT_EQ(DirectoryNames(dir), std::vector<std::string>{"frame.jpg"}) << "temporary files left behind";
}

// A plain file used as a directory makes the target path impossible to create; the feeder must
// exit with 1 and name the offending path on standard error.
TEST(DemoFeederCli, UnwritablePlaceEndsWithAReason) {
  test::CTempDir temp;
  const std::string blocker = temp.File("not-a-directory");
  ASSERT_TRUE(test::WriteTextFile(blocker, "x"));
  std::string err;
  EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, {"--demo-feeder", blocker + "/frame.jpg"}, {}, temp.Path(), nullptr, &err), 1);
  EXPECT_NE(err.find("not-a-directory"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvan
