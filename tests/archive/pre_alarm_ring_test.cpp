#include "archive/pre_alarm_ring.h"

#include <gtest/gtest.h>

#include <future>

#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

// Frame k has a colour of its own, five steps from its neighbours in blue and green.
test::Colour ColourOf(int k) {
  return {static_cast<std::uint8_t>(k * 5), static_cast<std::uint8_t>(255 - k * 5), 128};
}

class PreAlarmRingTest : public ::testing::Test {
 protected:
  WallTime WallAt(std::int64_t ms) const { return wallBase_ + std::chrono::milliseconds(ms); }

  // Frame k arrives at `ms` on the monotonic clock.
  void FeedAt(std::int64_t ms, int k) {
    clock_.SetMonotonic(ms);
    test::Paint(frame_, ColourOf(k));
    ring_.Feed(test::FrameOf(frame_));
  }

  std::string Directory(const char* name) const {
    const std::string dir = temp_.File(name) + "/";
    std::filesystem::create_directory(dir);
    return dir;
  }

  // The name a frame taken at `ms` gets in `dir`.
  std::string NameAt(const std::string& dir, std::int64_t ms) const {
    return AlarmPictureName(dir, SystemClock().ToLocal(WallAt(ms)));
  }

  // True when the picture at `path` shows frame k at `x`, `y`.
  static bool Shows(const std::string& path, int k, int x = 0, int y = 0) {
    CFrameImage picture;
    return DecodeJpegFile(path, picture) && test::Near(picture.Row(y) + x * 3, ColourOf(k), 3);
  }

  test::CScopedTimeZone zone_{"UTC0"};
  test::CTempDir temp_;
  const WallTime wallBase_ = test::UtcTime(2024, 5, 17, 9, 0, 0);
  CManualClock clock_{0, wallBase_};  // wall time moves with the monotonic time
  CPreAlarmRing ring_{clock_};
  CFrameImage frame_;
};

TEST_F(PreAlarmRingTest, KeepsTheNewestFramesSpacedByMoreThanTheInterval) {
  ASSERT_TRUE(frame_.Allocate(33, 17));
  ASSERT_TRUE(ring_.SetUp(10, 100, 95, 33, 17));
  // 25 frames per second for two seconds: every third frame is more than 100 ms after the last
  // one kept, so frames 0, 3, ..., 48 are kept in turn and the last ten of them remain.
  for (int k = 0; k < 50; ++k) FeedAt(40 * k, k);

  const std::string dir = Directory("alarm");
  ASSERT_TRUE(ring_.WriteAll(dir));
  ring_.WaitForWriter();
  EXPECT_FALSE(ring_.Writing());
  EXPECT_EQ(ring_.LastWrite().written, 10);
  EXPECT_EQ(ring_.LastWrite().failed, 0);

  std::vector<std::string> expected;
  for (int k = 21; k <= 48; k += 3) expected.push_back(NameAt(dir, 40 * k).substr(dir.size()));
  ASSERT_EQ(test::FileNames(dir), expected);
  for (int k = 21; k <= 48; k += 3) {
    const std::string path = NameAt(dir, 40 * k);
    EXPECT_TRUE(Shows(path, k, 32, 16)) << path;
    const test::JpegFacts facts = test::InspectJpegFile(path);
    EXPECT_EQ(facts.width, 33);
    EXPECT_EQ(facts.height, 17);
    EXPECT_EQ(facts.subsampling, TJSAMP_420);
  }
  // The alarm's own pictures come later and sort after every pre-alarm picture.
  EXPECT_LT(expected.back(), NameAt(dir, 40 * 49).substr(dir.size()));

  // Every slot was emptied by the writer.
  const std::string again = Directory("again");
  ASSERT_TRUE(ring_.WriteAll(again));
  ring_.WaitForWriter();
  EXPECT_EQ(ring_.LastWrite().written, 0);
  EXPECT_TRUE(test::FileNames(again).empty());
}

TEST_F(PreAlarmRingTest, NothingIsKeptWhileWritingAndTheNextAlarmGetsTheFramesSinceThen) {
  std::promise<void> entered;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool first = true;
  // The logo: a white square in the top left corner. The first call holds the writer.
  auto overlay = [&](BgrView picture) {
    for (int y = 0; y < 8; ++y) std::fill_n(picture.Row(y), 8 * 3, 255);
    if (std::exchange(first, false)) {
      entered.set_value();
      released.wait();
    }
  };
  ASSERT_TRUE(frame_.Allocate(48, 32));
  ASSERT_TRUE(ring_.SetUp(3, 100, 95, 48, 32, overlay));
  FeedAt(0, 0);
  FeedAt(200, 1);
  FeedAt(400, 2);

  const std::string firstAlarm = Directory("first");
  const std::string secondAlarm = Directory("second");
  ASSERT_TRUE(ring_.WriteAll(firstAlarm));
  entered.get_future().wait();
  EXPECT_TRUE(ring_.Writing());
  FeedAt(600, 3);
  EXPECT_FALSE(ring_.WriteAll(secondAlarm)) << "one writer at a time";
  release.set_value();
  ring_.WaitForWriter();
  EXPECT_EQ(ring_.LastWrite().written, 3);
  ASSERT_EQ(test::FileNames(firstAlarm).size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::string path = NameAt(firstAlarm, 200 * k);
    EXPECT_TRUE(Shows(path, k, 40, 24)) << path;
    CFrameImage picture;
    ASSERT_TRUE(DecodeJpegFile(path, picture));
    EXPECT_TRUE(test::Near(picture.Row(3) + 3 * 3, {255, 255, 255}, 8)) << "logo drawn";
  }

  FeedAt(650, 4);  // more than 100 ms after frame 2, the last one kept
  FeedAt(700, 5);
  ASSERT_TRUE(ring_.WriteAll(secondAlarm));
  ring_.WaitForWriter();
  EXPECT_EQ(test::FileNames(secondAlarm),
            std::vector<std::string>{NameAt(secondAlarm, 650).substr(secondAlarm.size())});
  EXPECT_TRUE(Shows(NameAt(secondAlarm, 650), 4, 40, 24));
}

TEST_F(PreAlarmRingTest, FailedWritesLeaveNoFilesAndAreReported) {
  ASSERT_TRUE(frame_.Allocate(16, 8));
  ASSERT_TRUE(ring_.SetUp(4, 10, 80, 16, 8));
  for (int k = 0; k < 4; ++k) FeedAt(100 * k, k);
  ASSERT_TRUE(ring_.WriteAll(temp_.File("never created") + "/"));
  ring_.WaitForWriter();
  EXPECT_EQ(ring_.LastWrite().written, 0);
  EXPECT_EQ(ring_.LastWrite().failed, 4);
  EXPECT_TRUE(test::FileNames(temp_.Path()).empty());
}

TEST_F(PreAlarmRingTest, RefusesUnusableSetUpsFramesOfAnotherSizeAndWorkAfterTearDown) {
  struct Args {
    int count;
    int quality;
    int width;
    int height;
  };
  for (const Args& a : {Args{0, 30, 16, 8}, Args{1, 0, 16, 8}, Args{1, 101, 16, 8},
                        Args{1, 30, 0, 8}, Args{1, 30, 16, -1}, Args{1, 30, 20000, 8}}) {
    EXPECT_FALSE(ring_.SetUp(a.count, 100, a.quality, a.width, a.height)) << a.count << " "
                                                                          << a.quality;
    EXPECT_FALSE(ring_.Enabled());
    EXPECT_FALSE(ring_.WriteAll(Directory("off")));
  }

  ASSERT_TRUE(ring_.SetUp(2, 100, 30, 16, 8));
  ASSERT_TRUE(frame_.Allocate(16, 9));
  FeedAt(0, 0);  // another size: not kept
  ASSERT_TRUE(frame_.Allocate(16, 8));
  FeedAt(500, 1);
  const std::string dir = Directory("sizes");
  ASSERT_TRUE(ring_.WriteAll(dir));
  ring_.WaitForWriter();
  EXPECT_EQ(test::FileNames(dir), std::vector<std::string>{NameAt(dir, 500).substr(dir.size())});

  ring_.TearDown();
  EXPECT_FALSE(ring_.Enabled());
  FeedAt(1000, 2);
  EXPECT_FALSE(ring_.WriteAll(dir));
  EXPECT_EQ(test::FileNames(dir).size(), 1u);
}

}  // namespace
}  // namespace korvan
