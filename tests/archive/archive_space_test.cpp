// The space figures and the "Empty" actions on a real directory tree with symbolic links
// pointing out of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive_emptying.h"
#include "archive/space_usage.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// Builds trees of files of known size under one temporary directory and keeps a second one as the
// target of symbolic links, so the tests can show that counting and removal stop at links.
class ArchiveSpaceTest : public ::testing::Test {
 protected:
  // Missing parent directories are made first; the file then holds `bytes` copies of 'x', so its
  // size is exactly `bytes`.
  void File(const std::string& path, std::size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(test::WriteTextFile(path, std::string(bytes, 'x'))) << path;
  }
  std::string At(const std::string& relative) const { return dir_.File(relative); }

  test::CTempDir dir_;
  test::CTempDir outside_;  // what links point at; must stay whole
};

TEST_F(ArchiveSpaceTest, UsedFiguresCountOnlyTheirArchivesFiles) {
  File(At("web/event_1.jpg"), 1000);
  File(At("web/event_1_2.jpg"), 2000);
  File(At("web/index.html"), 4000);
  File(At("web/eventlist.bin"), 1920);
  File(At("avi/kv_avi1.avi"), 3000);
  File(At("avi/kv_avi.bin"), 36);
  File(At("jpg/20261214_100000/a.jpg"), 500);
  File(At("jpg/20261214_100000/b.jpg"), 700);
  File(At("jpg/20261214_100000/deeper/c.jpg"), 9000);  // a level too deep
  File(At("jpg/.hidden/d.jpg"), 9000);
  File(At("jpg/loose.jpg"), 9000);  // directly in the root
  File(outside_.File("big.jpg"), 50000);
  fs::create_symlink(outside_.File("big.jpg"), At("web/event_9.jpg"));
  fs::create_symlink(outside_.Path(), At("jpg/20261214_110000"));

  // web counts event_1 and event_1_2 (1000 + 2000), leaving out index.html, eventlist.bin and the
  // link event_9 to the 50000-byte outside file. avi counts only the .avi, not the 36-byte .bin.
  // jpg counts a.jpg + b.jpg = 1200, skipping the deeper file, the hidden directory, the loose
  // file and the linked directory.
  EXPECT_EQ(UsedByPattern(At("web/"), "event", ".jpg"), 3000u);
  EXPECT_EQ(UsedByPattern(At("avi/"), "", ".avi"), 3000u);
  EXPECT_EQ(UsedByAlarmDirectories(At("jpg/")), 1200u);
  EXPECT_EQ(UsedByPattern(At("missing/"), "", ".avi"), 0u);
  // 1200 bytes show as 1 kilobyte; 5 TiB shows as 5368709120 kilobytes, a figure beyond 32 bits.
  EXPECT_EQ(KiloBytesText(1200), "1");
  EXPECT_EQ(KiloBytesText(std::uint64_t{5} * 1024 * 1024 * 1024 * 1024), "5368709120") << "64-bit";

  const auto space = SpaceOf(At("not/yet/made/"));
  ASSERT_TRUE(space.has_value()) << "measured on the directory it will be made in";
  EXPECT_GT(space->capacity, 0u);
  EXPECT_LE(space->available, space->capacity);
}

TEST_F(ArchiveSpaceTest, EmptyingRemovesTheArchiveAndNothingBeyondIt) {
  File(At("web/event_1.jpg"), 10);
  File(At("web/index.html"), 10);
  File(At("jpg/20261214_100000/a.jpg"), 10);
  File(At("jpg/20261214_100000/deeper/c.jpg"), 10);
  File(At("jpg/20261214_120000/b.jpg"), 10);
  File(At("jpg/.keep/d.jpg"), 10);
  File(At("jpg/loose.jpg"), 10);
  File(outside_.File("event_2.jpg"), 10);
  File(outside_.File("20261214_130000/e.jpg"), 10);
  fs::create_symlink(outside_.File("event_2.jpg"), At("web/event_2.jpg"));
  fs::create_symlink(outside_.File("20261214_130000"), At("jpg/20261214_130000"));
  fs::create_symlink(outside_.File("event_2.jpg"), At("jpg/20261214_120000/link.jpg"));

  // The two removed are event_1.jpg and the link event_2.jpg; only the link goes, and its target
  // in outside_ stays.
  EXPECT_EQ(RemoveMatchingFiles(At("web/"), "event", ".jpg"), 2u);
  EXPECT_FALSE(fs::exists(At("web/event_1.jpg")));
  EXPECT_FALSE(fs::is_symlink(At("web/event_2.jpg"))) << "the link itself goes";
  EXPECT_TRUE(fs::exists(At("web/index.html")));

  // The count is of directories removed whole. 20261214_100000 loses a.jpg but stays, because it
  // holds a subdirectory. 20261214_120000 goes together with the link inside it, and the link's
  // target is untouched.
  EXPECT_EQ(EmptyAlarmDirectories(At("jpg/")), 1u) << "only the directory without a subdirectory goes";
  EXPECT_FALSE(fs::exists(At("jpg/20261214_120000")));
  EXPECT_FALSE(fs::exists(At("jpg/20261214_100000/a.jpg")));
  EXPECT_TRUE(fs::exists(At("jpg/20261214_100000/deeper/c.jpg")));
  EXPECT_TRUE(fs::exists(At("jpg/.keep/d.jpg")));
  EXPECT_TRUE(fs::exists(At("jpg/loose.jpg")));
  EXPECT_TRUE(fs::is_symlink(At("jpg/20261214_130000"))) << "a linked directory is not followed";
  EXPECT_TRUE(fs::exists(outside_.File("event_2.jpg")));
  EXPECT_TRUE(fs::exists(outside_.File("20261214_130000/e.jpg")));
}

}  // namespace
}  // namespace korvan
