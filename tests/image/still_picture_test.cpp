#include "image/still_picture.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

constexpr test::Colour kScene{40, 160, 90};
constexpr test::Colour kStampColour{255, 255, 255};

class StillPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.Allocate(75, 41));
    test::Paint(frame_, kScene);
    ASSERT_TRUE(still_.Allocate(75, 41));
  }

  test::CTempDir temp_;
  CFrameImage frame_;
  CStillPicture still_;
};

TEST_F(StillPictureTest, SavesABaselineJpegOfTheFrameSizeStampedOnACopy) {
  int stamps = 0;
  still_.SetStamp([&stamps](CFrameImage& image) {
    ++stamps;
    for (int y = 0; y < 16; ++y) std::fill_n(image.Row(y), 16 * 3, 255);
  });
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  const std::string path = temp_.File("still.jpg");
  ASSERT_TRUE(still_.SaveStillImage(path, 95));
  EXPECT_EQ(stamps, 1);

  const test::JpegFacts facts = test::InspectJpegFile(path);
  EXPECT_TRUE(facts.readable);
  EXPECT_EQ(facts.width, 75);
  EXPECT_EQ(facts.height, 41);
  EXPECT_EQ(facts.subsampling, TJSAMP_420);
  EXPECT_TRUE(facts.baseline);
  CFrameImage saved;
  ASSERT_TRUE(DecodeJpegFile(path, saved));
  EXPECT_TRUE(test::Near(saved.Row(4) + 4 * 3, kStampColour, 4));
  EXPECT_TRUE(test::Near(saved.Row(40) + 74 * 3, kScene, 4));

  // The shared picture itself carries no stamp.
  CFrameImage copy;
  ASSERT_TRUE(still_.CopyOut(copy, StillConsumer::kWeb));
  EXPECT_TRUE(test::Near(copy.Row(4) + 4 * 3, kScene, 0));
}

TEST_F(StillPictureTest, EachConsumerSeesEveryNewFrameOnce) {
  EXPECT_FALSE(still_.HasNew(StillConsumer::kJpeg));
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  EXPECT_TRUE(still_.HasNew(StillConsumer::kJpeg));
  EXPECT_TRUE(still_.HasNew(StillConsumer::kWeb));

  ASSERT_TRUE(still_.SaveStillImage(temp_.File("a.jpg"), 30));
  EXPECT_FALSE(still_.HasNew(StillConsumer::kJpeg));
  EXPECT_TRUE(still_.HasNew(StillConsumer::kWeb));
  CFrameImage copy;
  EXPECT_TRUE(still_.CopyOut(copy, StillConsumer::kWeb, true));
  EXPECT_FALSE(still_.CopyOut(copy, StillConsumer::kWeb, true)) << "nothing new since";

  CFrameImage otherSize;
  ASSERT_TRUE(otherSize.Allocate(76, 41));
  EXPECT_FALSE(still_.Offer(test::FrameOf(otherSize)));
  EXPECT_FALSE(still_.HasNew(StillConsumer::kWeb));
}

TEST_F(StillPictureTest, AFailedSaveSaysSoAndLeavesNoFile) {
  ASSERT_TRUE(still_.Offer(test::FrameOf(frame_)));
  std::string error;
  EXPECT_FALSE(still_.SaveStillImage(temp_.File("gone/still.jpg"), 30, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(test::FileNames(temp_.Path()).empty());

  CStillPicture unsized;
  EXPECT_FALSE(unsized.Offer(test::FrameOf(frame_)));
  EXPECT_FALSE(unsized.SaveStillImage(temp_.File("still.jpg"), 30));
  EXPECT_TRUE(test::FileNames(temp_.Path()).empty());
}

}  // namespace
}  // namespace korvan
