// The web's live picture: made when asked, at most once per refresh interval, shared by every
// client of the interval; and the live picture file written from the same bytes.
#include "web/web_image_producer.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "common/camera_frames.h"
#include "image/frame_cache.h"
#include "image/frame_jpeg.h"
#include "image/image_stamp.h"
#include "image/still_picture.h"
#include "platform/clock.h"
#include "platform/file_bytes.h"

namespace korvan {
namespace {

constexpr test::Colour kGrey{90, 90, 90};
// The refresh interval; pictures asked for within it are shared.
constexpr std::uint32_t kRefreshMs = 1000;

class WebImageProducerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageSettings settings;
    settings.stampEnable = true;
    stamp_.SetSettings(settings);
    // The stamp is drawn on the cache's copy of a frame, so every picture the producer encodes
    // carries it.
    frames_.SetStamp([this](CFrameImage& copy) { stamp_.StampInPlace(copy); });
    still_.SetCache(&frames_);
    ASSERT_TRUE(still_.Allocate(320, 240));
    producer_.SetSettings(50, kRefreshMs);
  }

  void Offer(test::Colour colour = kGrey) {
    CFrameImage frame;
    ASSERT_TRUE(frame.Allocate(320, 240));
    test::Paint(frame, colour);
    ASSERT_TRUE(still_.Offer(test::FrameOf(frame)));
  }

  test::CTempDir dir_;
  CManualClock clock_{5000};
  CFrameCache frames_;
  CStillPicture still_;
  CImageStamp stamp_{[] { return StampTime{2024, 6, 1, 8, 0, 0}; }};
  CWebImageProducer producer_{frames_, clock_};
};

TEST_F(WebImageProducerTest, MadeWhenAskedAtMostOncePerRefreshIntervalAndShared) {
  EXPECT_FALSE(producer_.LivePicture()) << "no frame yet";
  Offer();
  Offer();
  // Offering frames alone converts nothing; work starts only when a picture is asked for.
  EXPECT_EQ(frames_.Counted().conversions, 0u) << "nobody asked";

  const auto picture = producer_.LivePicture();
  ASSERT_TRUE(picture);
  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpeg(*picture, decoded));
  // A stamp pixel at (212, 191) is bright, above 200, while the painted grey is 90.
  EXPECT_GT(decoded.Row(191)[212 * 3 + 1], 200) << "the time stamp is drawn";
  EXPECT_TRUE(test::Near(decoded.Row(100) + 100 * 3, kGrey, 6));

  // A newer frame within the interval: every client still gets the same picture.
  Offer(test::Colour{10, 20, 200});
  // At 999 ms the same shared picture is returned, despite the newer blue frame. At 1000 ms a new
  // one is made.
  clock_.Advance(kRefreshMs - 1);
  EXPECT_EQ(producer_.LivePicture(), picture);
  EXPECT_EQ(frames_.Counted().encodes, 1u);

  clock_.Advance(1);
  const auto next = producer_.LivePicture();
  ASSERT_TRUE(next);
  EXPECT_NE(next, picture);
  EXPECT_EQ(frames_.Counted().encodes, 2u);
  // Four frames were offered, but only the two present at a request were converted.
  EXPECT_EQ(frames_.Counted().conversions, 2u) << "two of four frames were asked for";

  // Without a newer frame the last picture stays, and nothing is encoded again.
  clock_.Advance(5 * kRefreshMs);
  // With no newer frame the same pointer is returned, whatever the time passed.
  EXPECT_EQ(producer_.LivePicture(), next);
  EXPECT_EQ(frames_.Counted().encodes, 2u);
}

TEST_F(WebImageProducerTest, TheLiveFileHoldsTheSameBytesWrittenOnceAFrame) {
  const std::string path = dir_.File("kv_live.jpg");
  EXPECT_FALSE(producer_.WriteLiveFile(path)) << "no frame yet";
  Offer();
  ASSERT_TRUE(producer_.WriteLiveFile(path));
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(ReadFileBytes(path, file, 1 << 20));
  // The file and the live picture are byte for byte the same encoding, made once.
  EXPECT_EQ(file, *producer_.LivePicture());
  EXPECT_EQ(frames_.Counted().encodes, 1u) << "the file and the clients share one encoding";
  // Without a new frame there is nothing to write, and the write leaves no temporary file behind.
  EXPECT_FALSE(producer_.WriteLiveFile(path)) << "no new frame since";
  EXPECT_EQ(test::FileNames(dir_.Path()), std::vector<std::string>{"kv_live.jpg"}) << "no temporary file left";

  Offer();
  // A failed write does not mark the frame as written, so the next write of the same frame
  // succeeds.
  EXPECT_FALSE(producer_.WriteLiveFile(dir_.File("missing/kv_live.jpg")));
  EXPECT_TRUE(producer_.WriteLiveFile(path)) << "a failed write is tried again";
}

}  // namespace
}  // namespace korvan
