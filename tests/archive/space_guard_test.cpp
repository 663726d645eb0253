/*
 * Tests the disk space guard on a simulated disk of kCapacity bytes. Free space is worked out from
 * the real files in a temporary directory plus a settable amount of other data. The guard removes
 * the oldest archives one at a time until the free share reaches the set percentage, and logs each
 * removal. It leaves alone paths reported in use, the index file and files not named like the
 * station's own. When nothing can go, it stops saving and reports that once through its callback,
 * then resumes when space returns. Checks run directly or on the guard's periodic timer.
 */
#include "archive/space_guard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCapacity = 100000;

// A disk of kCapacity bytes holding the archives' files and `others_` bytes of anything else.
class SpaceGuardTest : public ::testing::Test {
 protected:
  // The guard gets the manual timer host, a logger that collects lines into log_, and a disk query
  // that always reports kCapacity in total and Available() free.
  SpaceGuardTest()
      : guard_(timers_, [this](const std::string& line) { log_.push_back(line); },
               [this](const std::string&) { return std::optional<DiskSpace>(DiskSpace{kCapacity, Available()}); }) {
    guard_.SetArchives(Jpg(), Avi());
    guard_.SetKeepFreePercent(5);
    // Protected paths are read through a callback, so a test can change inUse_ after construction
    // and each check sees the current list.
    guard_.SetProtectedPaths([this] { return inUse_; });
    guard_.SetSavingChanged([this](bool allowed, const std::string& reason) {
      savingChanges_.push_back(allowed);
      reasons_.push_back(reason);
    });
  }

  std::string Jpg() const { return dir_.File("jpg/"); }
  std::string Avi() const { return dir_.File("avi/"); }
  // Recomputed on every query from real file sizes, so a removed archive frees its bytes at once.
  // It clamps to zero when used bytes reach kCapacity.
  std::uint64_t Available() const {
    std::uint64_t used = others_;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Path())) {
      if (entry.is_regular_file()) used += entry.file_size();
    }
    return used >= kCapacity ? 0 : kCapacity - used;
  }
  // A file of `bytes` last written `age` hours before the others of the test.
  void Make(const std::string& path, std::size_t bytes, int age) {
    // Backdates the file and, unless it sits directly in the AVI directory, its parent directory
    // too. A JPEG archive directory then carries the same age as its picture.
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(test::WriteTextFile(path, std::string(bytes, 'x')));
    const auto when = fs::file_time_type::clock::now() - std::chrono::hours(age);
    fs::last_write_time(path, when);
    if (fs::path(path).parent_path() != fs::path(Avi()).parent_path()) {
      fs::last_write_time(fs::path(path).parent_path(), when);
    }
  }
  bool Exists(const std::string& path) const { return fs::exists(path); }

  test::CPrivateTextTable texts_;  // the log's texts are looked up in a table of the test's own
  test::CTempDir dir_;
  CManualTimerHost timers_;
  std::vector<std::string> log_;
  std::vector<bool> savingChanges_;
  std::vector<std::string> reasons_;
  std::vector<std::string> inUse_;
  std::uint64_t others_ = 0;
  CSpaceGuard guard_;
};

TEST_F(SpaceGuardTest, OldestArchivesGoOneAtATimeUntilThereIsRoom) {
  Make(Jpg() + "20260101_000000/a.jpg", 10000, 50);  // oldest, but the running alarm's
  Make(Jpg() + "20260102_000000/a.jpg", 10000, 40);
  Make(Avi() + "kv_avi1.avi", 10000, 30);
  Make(Jpg() + "20260103_000000/a.jpg", 10000, 20);
  Make(Avi() + "kv_avi2.avi", 10000, 10);  // open
  Make(Avi() + "kv_avi.bin", 100, 60);      // the index is never an archive to remove
  Make(Jpg() + "holiday/photo.jpg", 100, 70);  // nor anything the station did not make
  Make(Avi() + "kv_avi_mine.avi", 100, 70);
  inUse_ = {Jpg() + "20260101_000000/", Avi() + "kv_avi2.avi"};
  // The files total 50300 bytes, so free is 4000, under the 5000 that 5% of kCapacity asks for.
  // Removing one 10000-byte archive lifts it to 14000.
  others_ = kCapacity - 50300 - 4000;  // 4% free

  guard_.Check();
  EXPECT_TRUE(Exists(Jpg() + "20260101_000000/a.jpg")) << "in use";
  EXPECT_FALSE(Exists(Jpg() + "20260102_000000")) << "the oldest one not in use went";
  EXPECT_TRUE(Exists(Avi() + "kv_avi1.avi")) << "one was enough";
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_NE(log_[0].find(Jpg() + "20260102_000000"), std::string::npos) << log_[0];

  // Free would be 14000 - 19500, clamped to 0. Removing kv_avi1.avi brings it to 4500, still under
  // 5000, so 20260103_000000 goes too and free reaches 14500.
  others_ += 19500;  // no room at all: two more have to go, the older first
  guard_.Check();
  EXPECT_FALSE(Exists(Avi() + "kv_avi1.avi"));
  EXPECT_FALSE(Exists(Jpg() + "20260103_000000"));
  EXPECT_TRUE(Exists(Avi() + "kv_avi2.avi"));
  EXPECT_TRUE(Exists(Avi() + "kv_avi.bin"));
  EXPECT_TRUE(Exists(Jpg() + "holiday/photo.jpg"));
  EXPECT_TRUE(Exists(Avi() + "kv_avi_mine.avi"));
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_NE(log_[1].find("kv_avi1.avi"), std::string::npos) << log_[1];
  EXPECT_NE(log_[2].find("20260103_000000"), std::string::npos) << log_[2];
  EXPECT_TRUE(guard_.SavingAllowed());
  EXPECT_TRUE(savingChanges_.empty());
}

TEST_F(SpaceGuardTest, SavingStopsWhenNothingIsLeftAndResumesWithRoom) {
  Make(Jpg() + "20260101_000000/a.jpg", 1000, 50);
  inUse_ = {Jpg() + "20260101_000000"};
  // Free is 2000 bytes, 2% of the disk, and the only archive is in use. Nothing can be removed, so
  // saving stops.
  others_ = kCapacity - 1000 - 2000;
  guard_.Check();
  guard_.Check();
  EXPECT_FALSE(guard_.SavingAllowed());
  EXPECT_EQ(savingChanges_, std::vector<bool>{false});
  ASSERT_EQ(log_.size(), 1u) << "one line, however often it looks";
  EXPECT_EQ(log_[0], kSpaceSavingStoppedMessage);
  EXPECT_TRUE(Exists(Jpg() + "20260101_000000/a.jpg"));
  EXPECT_EQ(reasons_[0], "less than 5% of the disk of " + Jpg() + " is free");

  // With no byte free the stop reason becomes the system's text for a full device, while saving
  // stays stopped.
  others_ = kCapacity;  // not a byte left
  guard_.Check();
  EXPECT_EQ(guard_.StopReason(), "No space left on device");

  // 12000 free is 12%, above 5%, so saving resumes, and the change is reported and logged once.
  others_ = kCapacity - 1000 - 12000;
  guard_.Check();
  EXPECT_TRUE(guard_.SavingAllowed());
  EXPECT_EQ(savingChanges_, (std::vector<bool>{false, true}));
  ASSERT_EQ(log_.size(), 2u);
  EXPECT_EQ(log_[1], kSpaceSavingResumedMessage);
}

TEST_F(SpaceGuardTest, LooksOnItsTimerAndNotAtAllWhenSwitchedOff) {
  Make(Jpg() + "20260101_000000/a.jpg", 1000, 50);
  Make(Jpg() + "20260102_000000/a.jpg", 1000, 40);
  guard_.Start();
  EXPECT_TRUE(timers_.HasTimer(kSpaceGuardTimerId));
  // Files of 2000 bytes leave 4500 free, under 5%. Removing the older 1000-byte archive reaches
  // 5500, which is enough.
  others_ = kCapacity - 2000 - 4500;
  // One millisecond short of the period the timer has not fired. The next millisecond fires it.
  timers_.Advance(kSpaceGuardPeriodMs - 1);
  EXPECT_TRUE(Exists(Jpg() + "20260101_000000"));
  timers_.Advance(1);
  EXPECT_FALSE(Exists(Jpg() + "20260101_000000")) << "looked after one period";
  EXPECT_TRUE(Exists(Jpg() + "20260102_000000"));

  // A keep-free share of zero switches the guard off: the disk is now full, yet nothing is removed
  // and saving stays allowed.
  guard_.SetKeepFreePercent(0);
  others_ = kCapacity - 1000;
  timers_.Advance(kSpaceGuardPeriodMs);
  EXPECT_TRUE(Exists(Jpg() + "20260102_000000"));
  EXPECT_TRUE(guard_.SavingAllowed());
  guard_.Stop();
  EXPECT_FALSE(timers_.HasTimer(kSpaceGuardTimerId));
}

}  // namespace
}  // namespace korvan
