/*
 * Checks CStillPicture, which accepts an offered camera frame only when it matches the size the
 * still picture was allocated for. Each accepted frame is published to a CFrameCache, if one is
 * set. The cache numbers frames in increasing order and converts to BGR only when asked. A new
 * size for the still picture clears the cache.
 */
#include "image/still_picture.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "image/frame_cache.h"

namespace korvan {
namespace {

constexpr test::Colour kScene{40, 160, 90};

class StillPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.Allocate(75, 41));
    test::Paint(frame_, kScene);
    ASSERT_TRUE(still_.Allocate(75, 41));
  }

  CFrameImage frame_;
  CStillPicture still_;
};

TEST_F(StillPictureTest, TakesOnlyFramesOfItsSize) {
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  CFrameImage otherSize;
  ASSERT_TRUE(otherSize.Allocate(76, 41));
  EXPECT_FALSE(still_.Offer(test::FrameOf(otherSize)));
  EXPECT_FALSE(still_.Offer(nullptr));
  CStillPicture unsized;
  // Without Allocate, the still picture takes no frame.
  EXPECT_FALSE(unsized.Offer(test::FrameOf(frame_)));
}

TEST_F(StillPictureTest, PublishesEveryFrameTakenToItsCacheWhichCopiesOnlyTheFrameItWasGiven) {
  CFrameCache cache;
  still_.SetCache(&cache);
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  const std::uint64_t first = cache.Newest();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(cache.Counted().conversions, 0u) << "nobody asked yet";

  test::Paint(frame_, test::Colour{1, 2, 3});
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  const CachedPicture newest = cache.Bgr();
  ASSERT_TRUE(newest.picture);
  // Each accepted frame gets the next number after the one before it.
  EXPECT_EQ(newest.frame, first + 1);
  EXPECT_TRUE(test::Near(newest.picture->Row(20) + 30 * 3, test::Colour{1, 2, 3}, 0));

  ASSERT_TRUE(still_.Allocate(75, 41));
  EXPECT_EQ(cache.Newest(), 0u) << "a new size leaves no frame behind";
  EXPECT_FALSE(cache.Bgr().picture);
  // still_ outlives this local cache, so the pointer is cleared before the cache is destroyed.
  still_.SetCache(nullptr);
}

}  // namespace
}  // namespace korvan
