#include "capture/inotify_file_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "common/temp_dir.h"

namespace korvan {
namespace {

// Changes made before a wait are queued by the kernel, so every wait below either finds an
// event at once or ends after a zero timeout: nothing depends on how fast the machine is.
class InotifyFileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    watch_.Watch(picture_);
    ASSERT_TRUE(watch_.IsWatching());
  }

  test::CTempDir dir_;
  std::string picture_ = dir_.File("camera.jpg");
  CInotifyFileWatch watch_;
};

TEST_F(InotifyFileWatchTest, WakesForTheWatchedFileOnly) {
  EXPECT_FALSE(watch_.WaitForChange(0));
  ASSERT_TRUE(test::WriteTextFile(dir_.File("other.jpg"), "x"));
  EXPECT_FALSE(watch_.WaitForChange(0)) << "another file in the directory";

  ASSERT_TRUE(test::WriteTextFile(picture_, "picture"));
  EXPECT_TRUE(watch_.WaitForChange(60000));
  EXPECT_FALSE(watch_.WaitForChange(0)) << "the events were taken";
}

TEST_F(InotifyFileWatchTest, WakesWhenAPictureIsRenamedIntoPlace) {
  ASSERT_TRUE(test::WriteTextFile(dir_.File("camera.tmp"), "picture"));
  EXPECT_FALSE(watch_.WaitForChange(0));
  ASSERT_EQ(std::rename(dir_.File("camera.tmp").c_str(), picture_.c_str()), 0);
  EXPECT_TRUE(watch_.WaitForChange(60000));
}

TEST_F(InotifyFileWatchTest, StopsWatchingOnUnwatch) {
  watch_.Unwatch();
  EXPECT_FALSE(watch_.IsWatching());
  ASSERT_TRUE(test::WriteTextFile(picture_, "picture"));
  EXPECT_FALSE(watch_.WaitForChange(0));
}

TEST_F(InotifyFileWatchTest, WakeEndsTheNextWaitOrSleepOnce) {
  watch_.Wake();
  EXPECT_FALSE(watch_.WaitForChange(60000)) << "woken, not changed";
  watch_.Wake();
  watch_.Sleep(60000);
  EXPECT_FALSE(watch_.WaitForChange(0)) << "each wake ends one wait";
  watch_.Wake();
  watch_.Unwatch();
  watch_.Watch(picture_);
  ASSERT_TRUE(test::WriteTextFile(picture_, "picture"));
  EXPECT_TRUE(watch_.WaitForChange(60000)) << "a wake no wait took is gone after Unwatch";
}

TEST(InotifyFileWatch, MissingDirectoryFallsBackToTheTimeout) {
  test::CTempDir dir;
  CInotifyFileWatch watch;
  watch.Watch(dir.File("not-yet/camera.jpg"));
  EXPECT_FALSE(watch.IsWatching());
  EXPECT_FALSE(watch.WaitForChange(0));
  // The directory appearing later is picked up by the next wait.
  ASSERT_EQ(::mkdir(dir.File("not-yet").c_str(), 0700), 0);
  EXPECT_FALSE(watch.WaitForChange(0));
  EXPECT_TRUE(watch.IsWatching());
  ASSERT_TRUE(test::WriteTextFile(dir.File("not-yet/camera.jpg"), "picture"));
  EXPECT_TRUE(watch.WaitForChange(60000));
}

}  // namespace
}  // namespace korvan
