// The frame cache: what it makes of a frame, how often, for whom, and what it keeps.
#include "image/frame_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "archive/archive_test_support.h"
#include "image/camera_frame.h"
#include "image/frame_jpeg.h"

namespace korvan {
namespace {

// The stamp in SetUp paints white, so kStampColour is what a stamped pixel decodes to and kScene
// what an unstamped one does.
constexpr test::Colour kScene{40, 160, 90};
constexpr test::Colour kStampColour{255, 255, 255};

class FrameCacheTest : public ::testing::Test {
 protected:
  // The stamp whitens the top-left 8 x 8 pixels, 8 * 3 bytes in each of 8 rows. Pixel (2, 2) lies
  // inside it and (60, 40) outside.
  void SetUp() override {
    cache_.SetStamp([](CFrameImage& copy) {
      for (int y = 0; y < 8; ++y) std::fill_n(copy.Row(y), 8 * 3, 255);
    });
  }

  // A frame of one colour, converted from the test's own pixels; conversions of it are counted.
  std::uint64_t PublishFrame(test::Colour colour, int width = 64, int height = 48) {
    auto source = std::make_shared<CFrameImage>();
    source->Allocate(width, height);
    test::Paint(*source, colour);
    // The source is captured by shared pointer so it outlives this call. The cache keeps the
    // callback and runs it later, or never if nobody asks.
    return cache_.Publish([source, this](CFrameImage& bgr) {
      ++conversionsAsked_;
      return bgr.Allocate(source->Width(), source->Height()) && bgr.CopyPixelsFrom(*source);
    });
  }

  CFrameCache cache_;
  // Atomic because the conversion callback can run on the consumer threads of the concurrent test.
  std::atomic<int> conversionsAsked_{0};
};

TEST_F(FrameCacheTest, AFrameNobodyAsksForIsNeverConvertedAndNothingComesFromNoFrame) {
  // Frame numbers start at 1, so 0 means no frame. Publishing alone converts nothing.
  EXPECT_EQ(cache_.Newest(), 0u);
  EXPECT_FALSE(cache_.Bgr().picture);
  EXPECT_FALSE(cache_.Jpeg(50).jpeg);
  for (int i = 0; i < 10; ++i) PublishFrame(kScene);
  EXPECT_EQ(cache_.Newest(), 10u);
  EXPECT_EQ(conversionsAsked_, 0);
  const CFrameCache::Counts counts = cache_.Counted();
  EXPECT_EQ(counts.published, 10u);
  EXPECT_EQ(counts.conversions + counts.stamps + counts.encodes, 0u);

  // Clear drops the frame and returns the numbering to 0.
  cache_.Clear();
  EXPECT_EQ(cache_.Newest(), 0u);
  EXPECT_FALSE(cache_.Jpeg(50).jpeg);
  EXPECT_EQ(conversionsAsked_, 0);
}

TEST_F(FrameCacheTest, EachResultIsMadeOnceAFrameAndSharedAndTheSourceStaysUnstamped) {
  const std::uint64_t frame = PublishFrame(kScene);
  // The cache shares each result by pointer: stamped and unstamped JPEGs per quality, plus the
  // unstamped and stamped BGR pictures.
  const CachedJpeg first = cache_.Jpeg(50);
  ASSERT_TRUE(first.jpeg);
  EXPECT_EQ(first.frame, frame);
  EXPECT_EQ(cache_.Jpeg(50).jpeg, first.jpeg) << "the same bytes, not a copy";
  const CachedJpeg plain = cache_.Jpeg(50, /*stamped=*/false);
  const CachedJpeg finer = cache_.Jpeg(90);
  ASSERT_TRUE(plain.jpeg && finer.jpeg);
  EXPECT_NE(plain.jpeg, first.jpeg);
  EXPECT_EQ(cache_.Jpeg(90).jpeg, finer.jpeg);
  EXPECT_EQ(cache_.Bgr().picture, cache_.Bgr().picture);

  const CFrameCache::Counts counts = cache_.Counted();
  // One conversion feeds everything, and one stamped copy feeds both stamped qualities.
  EXPECT_EQ(counts.conversions, 1u);
  EXPECT_EQ(counts.stamps, 1u);
  EXPECT_EQ(counts.encodes, 3u) << "quality 50 stamped and not, quality 90";
  EXPECT_EQ(conversionsAsked_, 1);

  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpeg(*first.jpeg, decoded));
  // Tolerance 8 allows for JPEG loss; the BGR pictures are compared exactly.
  EXPECT_TRUE(test::Near(decoded.Row(2) + 2 * 3, kStampColour, 8));
  EXPECT_TRUE(test::Near(decoded.Row(40) + 60 * 3, kScene, 8));
  ASSERT_TRUE(DecodeJpeg(*plain.jpeg, decoded));
  EXPECT_TRUE(test::Near(decoded.Row(2) + 2 * 3, kScene, 8));
  EXPECT_TRUE(test::Near(cache_.Bgr().picture->Row(2) + 2 * 3, kScene, 0)) << "the stamp went on a copy";
  EXPECT_TRUE(test::Near(cache_.Stamped().picture->Row(2) + 2 * 3, kStampColour, 0));
}

TEST_F(FrameCacheTest, ANewFrameReplacesTheResultsAndOnlyAFewQualitiesAreKept) {
  PublishFrame(kScene);
  const auto old = cache_.Jpeg(50).jpeg;
  const std::uint64_t next = PublishFrame(test::Colour{200, 10, 10});
  const CachedJpeg newer = cache_.Jpeg(50);
  ASSERT_TRUE(newer.jpeg);
  EXPECT_EQ(newer.frame, next);
  EXPECT_NE(newer.jpeg, old);
  // Publishing the new frame released the cache's hold on the old bytes; only the local old still
  // owns them.
  EXPECT_EQ(old.use_count(), 1) << "the older frame's bytes are held by their last user only";

  // Asking kMaxQualities new qualities after 50 puts the count one past the limit. Quality 50, the
  // oldest, is dropped and must be encoded again.
  for (int quality = 51; quality < 51 + static_cast<int>(CFrameCache::kMaxQualities); ++quality) {
    ASSERT_TRUE(cache_.Jpeg(quality).jpeg);
  }
  const std::uint64_t encodes = cache_.Counted().encodes;
  ASSERT_TRUE(cache_.Jpeg(50).jpeg);
  EXPECT_EQ(cache_.Counted().encodes, encodes + 1) << "the oldest quality was let go";
}

TEST_F(FrameCacheTest, AFrameGoneBeforeItsConversionGivesWayToTheNewerOne) {
  std::uint64_t frame = 0;
  bool replaced = false;
  // The callback publishes a newer frame from inside its own conversion, so Publish must work
  // while a conversion runs. After the failure the cache converts the newer frame instead.
  frame = cache_.Publish([&](CFrameImage&) {
    // The producer moved on while the frame was being taken: this one cannot be had any more.
    if (!replaced) {
      replaced = true;
      PublishFrame(kScene);
    }
    return false;
  });
  const CachedPicture picture = cache_.Bgr();
  ASSERT_TRUE(picture.picture);
  EXPECT_EQ(picture.frame, frame + 1);

  // A frame that cannot be converted while it is still the newest gives nothing, and says which.
  const std::uint64_t broken = cache_.Publish([](CFrameImage&) { return false; });
  const CachedJpeg none = cache_.Jpeg(50);
  EXPECT_FALSE(none.jpeg);
  EXPECT_EQ(none.frame, broken);
}

TEST_F(FrameCacheTest, ACameraFrameIsHeldUnconvertedUntilAskedAndConvertedOnce) {
  auto frame = std::make_shared<CCameraFrame>();
  ASSERT_TRUE(frame->Allocate(PixelFormat::kI420, 64, 48));
  // Mid grey in Y, no colour in U and V.
  std::fill(frame->Bytes(), frame->Bytes() + frame->ByteCount(), std::uint8_t{128});
  // A weak pointer watches the frame's lifetime without keeping it alive.
  const std::weak_ptr<const CCameraFrame> held = frame;
  const std::uint64_t number = cache_.Publish(std::shared_ptr<const CCameraFrame>(std::move(frame)));
  EXPECT_FALSE(held.expired()) << "held for whoever asks";
  EXPECT_EQ(cache_.Counted().conversions, 0u);

  const CachedPicture bgr = cache_.Bgr();
  ASSERT_TRUE(bgr.picture);
  EXPECT_EQ(bgr.frame, number);
  EXPECT_EQ(bgr.picture->Width(), 64);
  // Y, U and V all at 128 decode to about grey 128.
  EXPECT_TRUE(test::Near(bgr.picture->Row(30) + 30 * 3, test::Colour{128, 128, 128}, 8));
  ASSERT_TRUE(cache_.Jpeg(75).jpeg);
  EXPECT_EQ(cache_.Counted().conversions, 1u);

  PublishFrame(kScene);
  EXPECT_TRUE(held.expired()) << "let go once a newer frame came";
}

TEST_F(FrameCacheTest, ConsumersAskingAtOnceShareOneEncoding) {
  PublishFrame(kScene, 640, 480);
  constexpr int kConsumers = 16;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> got(kConsumers);
  std::vector<std::thread> threads;
  for (int i = 0; i < kConsumers; ++i) {
    // Even threads ask for quality 50 and odd ones for 70. However the sixteen calls interleave,
    // there must be exactly two buffers, two encodes and one conversion.
    threads.emplace_back([this, &got, i] { got[static_cast<std::size_t>(i)] = cache_.Jpeg(i % 2 == 0 ? 50 : 70).jpeg; });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<const std::vector<std::uint8_t>*> distinct;
  for (const auto& jpeg : got) {
    ASSERT_TRUE(jpeg);
    distinct.insert(jpeg.get());
  }
  EXPECT_EQ(distinct.size(), 2u);
  EXPECT_EQ(cache_.Counted().encodes, 2u);
  EXPECT_EQ(cache_.Counted().conversions, 1u);
}

TEST_F(FrameCacheTest, SavingTheNewestWritesTheSharedBytesWholeOrSaysWhy) {
  test::CTempDir dir;
  std::string error;
  // SaveNewestJpeg returns the saved frame's number, or 0 with a reason in error when nothing was
  // written.
  EXPECT_EQ(SaveNewestJpeg(cache_, dir.File("none.jpg"), 60, &error), 0u);
  EXPECT_EQ(error, "no picture to save");
  const std::uint64_t frame = PublishFrame(kScene);
  EXPECT_EQ(SaveNewestJpeg(cache_, dir.File("a.jpg"), 60), frame);
  const test::JpegFacts facts = test::InspectJpegFile(dir.File("a.jpg"));
  EXPECT_TRUE(facts.baseline);
  EXPECT_EQ(facts.width, 64);
  std::vector<std::uint8_t> written;
  ASSERT_TRUE(ReadFileBytes(dir.File("a.jpg"), written, 1 << 20));
  // The file holds exactly the cached bytes for that quality, not a separate encode.
  EXPECT_EQ(written, *cache_.Jpeg(60).jpeg);
  error.clear();
  EXPECT_EQ(SaveNewestJpeg(cache_, dir.File("gone/a.jpg"), 60, &error), 0u);
  EXPECT_FALSE(error.empty());
  // The failed save into a missing directory leaves nothing behind, so a.jpg is the only name in
  // the directory.
  EXPECT_EQ(test::FileNames(dir.Path()), std::vector<std::string>{"a.jpg"});
}

}  // namespace
}  // namespace korvan
