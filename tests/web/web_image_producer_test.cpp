#include "web/web_image_producer.h"

#include <gtest/gtest.h>

#include <random>

#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "image/frame_jpeg.h"
#include "image/image_stamp.h"
#include "image/still_picture.h"
#include "platform/file_bytes.h"
#include "web/live_image_buffer.h"

namespace korvan {
namespace {

constexpr test::Colour kGrey{90, 90, 90};

class WebImageProducerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageSettings settings;
    settings.stampEnable = true;
    stamp_.SetSettings(settings);
    Offer(320, 240);
  }

  void Offer(int width, int height, bool noise = false) {
    CFrameImage frame;
    ASSERT_TRUE(frame.Allocate(width, height));
    test::Paint(frame, kGrey);
    if (noise) {
      std::mt19937 random(7);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 3; ++x) frame.Row(y)[x] = static_cast<std::uint8_t>(random());
      }
    }
    ASSERT_TRUE(still_.Allocate(width, height));
    ASSERT_TRUE(still_.Offer(test::FrameOf(frame)));
  }

  WebImageTargets Targets(bool toMemory, bool toFile) const {
    WebImageTargets targets;
    targets.toMemory = toMemory;
    targets.toFile = toFile;
    targets.filePath = dir_.File("kv_live.jpg");
    return targets;
  }

  test::CTempDir dir_;
  CStillPicture still_;
  CImageStamp stamp_{[] { return StampTime{2024, 6, 1, 8, 0, 0}; }};
  CWebImageProducer producer_{still_, stamp_};
  CLiveImageBuffer buffer_;
};

TEST_F(WebImageProducerTest, NewFrameGoesStampedToMemoryAndFileOnce) {
  const std::size_t size = producer_.ProduceWebImage(buffer_, Targets(true, true));
  ASSERT_GT(size, 0u);
  std::vector<std::uint8_t> memory;
  ASSERT_TRUE(buffer_.CopyTo(memory));
  EXPECT_EQ(memory.size(), size);
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(ReadFileBytes(dir_.File("kv_live.jpg"), file, 1 << 20));
  EXPECT_EQ(file, memory);
  EXPECT_EQ(test::FileNames(dir_.Path()), std::vector<std::string>{"kv_live.jpg"}) << "no temporary file left";
  CFrameImage picture;
  ASSERT_TRUE(DecodeJpeg(memory, picture));
  EXPECT_GT(picture.Row(191)[212 * 3 + 1], 200) << "the time stamp is drawn";
  EXPECT_TRUE(test::Near(picture.Row(100) + 100 * 3, kGrey, 6));

  EXPECT_EQ(producer_.ProduceWebImage(buffer_, Targets(true, true)), 0u) << "no new frame since";
  ASSERT_TRUE(buffer_.CopyTo(memory));
  EXPECT_EQ(memory.size(), size) << "the last picture stays";
}

TEST_F(WebImageProducerTest, APictureLargerThanTheReservedRoomIsKept) {
  Offer(1024, 768, /*noise=*/true);
  WebImageTargets targets = Targets(true, false);
  targets.quality = 100;
  const std::size_t size = producer_.ProduceWebImage(buffer_, targets);
  ASSERT_GT(size, kLiveImageInitialCapacity);
  std::vector<std::uint8_t> memory;
  ASSERT_TRUE(buffer_.CopyTo(memory));
  EXPECT_EQ(memory.size(), size);
  CFrameImage picture;
  ASSERT_TRUE(DecodeJpeg(memory, picture));
  EXPECT_EQ(picture.Width(), 1024);
}

TEST_F(WebImageProducerTest, AFileThatCannotBeWrittenIsSkippedOrGivesNothing) {
  WebImageTargets targets = Targets(false, true);
  targets.filePath = dir_.File("missing/kv_live.jpg");
  EXPECT_EQ(producer_.ProduceWebImage(buffer_, targets), 0u) << "the file was the only target";
  EXPECT_EQ(buffer_.Size(), 0u);

  Offer(320, 240);
  targets.toMemory = true;
  EXPECT_GT(producer_.ProduceWebImage(buffer_, targets), 0u);
  EXPECT_GT(buffer_.Size(), 0u);
}

TEST_F(WebImageProducerTest, WithoutATargetTheFrameWaits) {
  EXPECT_EQ(producer_.ProduceWebImage(buffer_, Targets(false, false)), 0u);
  EXPECT_GT(producer_.ProduceWebImage(buffer_, Targets(true, false)), 0u);
}

}  // namespace
}  // namespace korvan
