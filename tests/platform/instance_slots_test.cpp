/*
 * Tests the station slots, which give each running station the lowest free numbered slot file in a
 * private directory up to a limit, and the camera locks, which let one station at a time hold a
 * camera number. Locks held by forked children show that a slot or camera comes free both on an
 * orderly end and on kill -9, and unsafe directories are refused with an error that names the path
 * and the reason.
 */
#include "platform/instance_slots.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/temp_dir.h"

namespace korvan {
namespace {

// A child process that takes a lock, reports the outcome and holds the lock until killed or let
// go. `take` runs in the child: it keeps the object holding the lock in `keep` and returns the
// outcome (a slot number, 1 for a camera, -1 for a refusal).
using TakeLock = std::function<signed char(std::shared_ptr<void>& keep)>;

// Forks a child that runs the take function, sends its one-byte outcome through the report pipe
// and then blocks reading the hold pipe; closing the parent's write end of the hold pipe lets the
// child's read return, and the child exits, giving up its lock.
class LockHolder {
 public:
  // Write ends of the other holders' pipes; a child closes them so that each child sees the end
  // of its own pipe as soon as the parent lets go.
  static std::vector<int>& OpenHoldFds() {
    // Shared by every holder in the process, so each new child knows which inherited pipe ends to
    // close.
    static std::vector<int> fds;
    return fds;
  }

  explicit LockHolder(const std::string& dir)
      : LockHolder([dir](std::shared_ptr<void>& keep) {
          // Kept alive through keep, so the slot stays taken while the child blocks on the hold
          // pipe.
          auto slots = std::make_shared<CInstanceSlots>(dir);
          keep = slots;
          return static_cast<signed char>(slots->Acquire() ? slots->Slot() : -1);
        }) {}

  explicit LockHolder(const TakeLock& take) {
    int report[2];
    int hold[2];
    if (::pipe(report) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(report[0]);
      ::close(hold[1]);
      // A child that kept an earlier holder's write end open would stop that holder's child from
      // ever seeing the end of its pipe when the parent lets go.
      for (int fd : OpenHoldFds()) ::close(fd);
      std::shared_ptr<void> keep;
      const signed char outcome = take(keep);
      [[maybe_unused]] ssize_t n = ::write(report[1], &outcome, 1);
      char ignored;
      n = ::read(hold[0], &ignored, 1);  // returns when the parent lets go (or dies)
      ::_exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    holdFd_ = hold[1];
    OpenHoldFds().push_back(holdFd_);
    signed char outcome = -1;
    // A child that dies before reporting makes the read return 0, which counts as a refusal.
    if (::read(report[0], &outcome, 1) != 1) outcome = -1;
    ::close(report[0]);
    outcome_ = outcome;
  }
  ~LockHolder() {
    // Removed from the shared list first, so no later child inherits a closed or reused descriptor
    // number.
    std::erase(OpenHoldFds(), holdFd_);
    ::close(holdFd_);
    // Waiting for the child means its lock is gone once the holder is destroyed; after Kill pid_
    // is -1 and the wait is skipped.
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  int Outcome() const { return outcome_; }
  void Kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // SIGKILL gives the child no chance to release anything, so any freeing is the kernel's.
    EXPECT_TRUE(WIFSIGNALED(status));
    // Marks the child as reaped, so the destructor does not wait for it again.
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int holdFd_ = -1;
  int outcome_ = -1;
};

class InstanceSlotsTest : public ::testing::Test {
 protected:
  std::string SlotDir() const { return scratch.File("slots"); }
  test::CTempDir scratch;
};

TEST_F(InstanceSlotsTest, FifthStationIsRefusedUntilOneEnds) {
  std::vector<std::unique_ptr<LockHolder>> holders;
  for (int i = 0; i < kInstanceLimit; ++i) {
    holders.push_back(std::make_unique<LockHolder>(SlotDir()));
    // Holders started one after another get the slots in order from 0.
    EXPECT_EQ(holders.back()->Outcome(), i);
  }
  CInstanceSlots fifth(SlotDir());
  EXPECT_FALSE(fifth.Acquire());
  EXPECT_EQ(fifth.Error(), "") << "a full house is no error";
  EXPECT_EQ(fifth.Slot(), -1);

  // kill -9 gives no chance to clean up; the kernel frees the slot anyway.
  holders[2]->Kill();
  // Slot 2 of the killed holder is the only free one, so the station refused a moment ago now gets
  // it.
  EXPECT_TRUE(fifth.Acquire()) << fifth.Error();
  EXPECT_EQ(fifth.Slot(), 2);
  EXPECT_TRUE(fifth.Acquire()) << "asking again keeps the slot";
  EXPECT_EQ(fifth.Slot(), 2);

  // The destructor waits for the child to exit, so slot 0 is free before the next station asks.
  holders[0].reset();  // an orderly end
  CInstanceSlots next(SlotDir());
  EXPECT_TRUE(next.Acquire());
  EXPECT_EQ(next.Slot(), 0);
}

TEST_F(InstanceSlotsTest, ReleaseAndDestructionGiveTheSlotBack) {
  // The second argument limits the slots to two, so the third station is refused until one lets
  // go.
  auto first = std::make_unique<CInstanceSlots>(SlotDir(), 2);
  CInstanceSlots second(SlotDir(), 2);
  CInstanceSlots third(SlotDir(), 2);
  ASSERT_TRUE(first->Acquire());
  ASSERT_TRUE(second.Acquire());
  EXPECT_FALSE(third.Acquire());
  second.Release();
  EXPECT_EQ(second.Slot(), -1);
  EXPECT_TRUE(third.Acquire());
  // Releasing the second station freed slot 1, the only free one.
  EXPECT_EQ(third.Slot(), 1);
  first.reset();
  EXPECT_TRUE(second.Acquire());
  // Destroying the first station freed slot 0, the lowest free one, which the second station now
  // takes.
  EXPECT_EQ(second.Slot(), 0);
}

TEST_F(InstanceSlotsTest, CreatesAPrivateDirectoryAndPrivateSlotFiles) {
  CInstanceSlots slots(SlotDir());
  ASSERT_TRUE(slots.Acquire()) << slots.Error();
  struct stat st {};
  ASSERT_EQ(::lstat(SlotDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The directory is created readable by its owner only, and so is each slot file.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::lstat((SlotDir() + "/slot0").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(InstanceSlotsTest, UnsafeDirectoriesAreRefused) {
  namespace fs = std::filesystem;
  const std::string good = scratch.File("good");
  fs::create_directory(good);
  fs::permissions(good, fs::perms::owner_all, fs::perm_options::replace);

  struct Case {
    std::string path;
    std::string expected;  // part of the error text
  };
  std::vector<Case> cases;

  const std::string open = scratch.File("open");
  fs::create_directory(open);
  // Group read and execute on top of the owner's rights: mode 750, which the error must name.
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  cases.push_back({open, "mode 750"});

  const std::string link = scratch.File("link");
  fs::create_directory_symlink(good, link);
  cases.push_back({link, "not a real directory"});

  const std::string file = scratch.File("file");
  { std::FILE* f = std::fopen(file.c_str(), "w"); std::fclose(f); }
  cases.push_back({file, "not a real directory"});

  // The parent does not exist, so the slot directory cannot be created.
  cases.push_back({scratch.File("missing/parent"), "cannot create"});

  // Handing the directory to another user needs root; other runs leave out this case.
  if (::geteuid() == 0) {  // only root can give a directory to someone else
    const std::string foreign = scratch.File("foreign");
    fs::create_directory(foreign);
    fs::permissions(foreign, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    cases.push_back({foreign, "another user"});
  }

  for (const Case& c : cases) {
    CInstanceSlots slots(c.path);
    EXPECT_FALSE(slots.Acquire()) << c.path;
    EXPECT_NE(slots.Error().find(c.expected), std::string::npos) << c.path << ": " << slots.Error();
    EXPECT_NE(slots.Error().find(c.path), std::string::npos) << slots.Error();
  }
  // The link points at the good directory, which must stay untouched after the refusal.
  EXPECT_FALSE(fs::exists(good + "/slot0")) << "nothing written through the link";

  CInstanceSlots slots(good);
  // Owned by the current user with mode 700, so the same check accepts it.
  EXPECT_TRUE(slots.Acquire()) << slots.Error();
}

TEST_F(InstanceSlotsTest, ACameraIsHeldByOneStationUntilItEnds) {
  const auto holdCamera = [this](std::optional<int> camera) {
    // The directory and camera number are captured by value, as the lambda runs in the child
    // process.
    return std::make_unique<LockHolder>([dir = SlotDir(), camera](std::shared_ptr<void>& keep) {
      auto lock = std::make_shared<CCameraLock>(dir, camera);
      keep = lock;
      return static_cast<signed char>(lock->Acquire() ? 1 : -1);
    });
  };
  auto camera2 = holdCamera(2);
  auto noNumber = holdCamera(std::nullopt);
  ASSERT_EQ(camera2->Outcome(), 1);
  ASSERT_EQ(noNumber->Outcome(), 1);

  // Camera 2 is held by the child, so this lock is refused without an error and is not held.
  CCameraLock second(SlotDir(), 2);
  EXPECT_FALSE(second.Acquire());
  EXPECT_EQ(second.Error(), "") << "a running camera is no error";
  EXPECT_FALSE(second.Held());
  CCameraLock secondWithoutNumber(SlotDir(), std::nullopt);
  // The station without a number is already running too, so a second one is refused as well.
  EXPECT_FALSE(secondWithoutNumber.Acquire());

  // Other numbers are other cameras; the station without a number is not camera 0.
  for (const int other : {0, 12}) {
    CCameraLock lock(SlotDir(), other);
    EXPECT_TRUE(lock.Acquire()) << other << ": " << lock.Error();
  }

  camera2->Kill();  // the kernel frees the camera of a station that had no chance to clean up
  // The kernel freed the killed child's lock, so the camera that was refused can now be taken.
  EXPECT_TRUE(second.Acquire()) << second.Error();
  EXPECT_TRUE(second.Held());
  second.Release();
  EXPECT_FALSE(second.Held());
  CCameraLock third(SlotDir(), 2);
  EXPECT_TRUE(third.Acquire()) << "a released camera is free";

  noNumber.reset();  // an orderly end
  // The orderly end of the station without a number frees its lock for the waiting one.
  EXPECT_TRUE(secondWithoutNumber.Acquire());

  struct stat st {};
  ASSERT_EQ(::lstat((SlotDir() + "/" + CCameraLock::FileName(2)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The station without a number uses a file of its own, apart from camera 0's.
  EXPECT_NE(CCameraLock::FileName(std::nullopt), CCameraLock::FileName(0));
}

TEST_F(InstanceSlotsTest, ACameraLockRefusesAnUnsafeDirectory) {
  const std::string open = scratch.File("open");
  std::filesystem::create_directory(open);
  std::filesystem::permissions(open, std::filesystem::perms::all,
                               std::filesystem::perm_options::replace);
  CCameraLock lock(open, 1);
  EXPECT_FALSE(lock.Acquire());
  EXPECT_NE(lock.Error().find("mode 777"), std::string::npos) << lock.Error();
  // The refusal comes before any lock file is created in the open directory.
  EXPECT_FALSE(std::filesystem::exists(open + "/" + CCameraLock::FileName(1)));
}

// Restores an environment variable to its value, or its absence, from construction time.
class ScopedEnv {
 public:
  explicit ScopedEnv(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) saved_ = value;
  }
  ~ScopedEnv() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(InstanceSlotsDefaultDir, UsesTheRuntimeDirectoryWhenItIsAbsolute) {
  ScopedEnv restore("XDG_RUNTIME_DIR");
  const std::string fallback = "/tmp/korvan-" + std::to_string(::geteuid());
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  // An absolute runtime directory gets the program's subdirectory inside it.
  EXPECT_EQ(CInstanceSlots::DefaultDir(), "/run/user/1000/korvan");
  ::setenv("XDG_RUNTIME_DIR", "relative", 1);
  // A relative, empty or missing runtime directory falls back to a per-user directory under /tmp
  // named after the effective user id.
  EXPECT_EQ(CInstanceSlots::DefaultDir(), fallback);
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ(CInstanceSlots::DefaultDir(), fallback);
  ::unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(CInstanceSlots::DefaultDir(), fallback);
}

}  // namespace
}  // namespace korvan
