/*
 * Tests for CLiveImageBuffer, a slot that holds one picture, which a producer overwrites and
 * readers copy out. Store replaces the picture, but refuses an empty one or one larger than
 * kLiveImageMaxCapacity and then keeps the old picture. CopyTo returns false while nothing is
 * held. The view returned by Lock exposes the capacity, which starts at kLiveImageInitialCapacity,
 * along with Reserve, Size, SetSize and Data. The last test stores pictures of changing sizes
 * while three threads copy them, and checks that no copy mixes two pictures.
 */
#include "web/live_image_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace korvan {
namespace {

// Each test picture is filled with one value, so a single wrong byte shows that two pictures were
// mixed.
std::vector<std::uint8_t> Picture(std::size_t size, std::uint8_t fill) { return std::vector<std::uint8_t>(size, fill); }

TEST(LiveImageBufferTest, HoldsNothingUntilTheFirstPicture) {
  CLiveImageBuffer buffer;
  std::vector<std::uint8_t> out{1, 2, 3};
  // When CopyTo fails it leaves out unchanged instead of clearing it.
  EXPECT_FALSE(buffer.CopyTo(out));
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3})) << "left as it was";
  EXPECT_EQ(buffer.Lock().Capacity(), kLiveImageInitialCapacity);
  EXPECT_FALSE(buffer.Store({})) << "an empty picture is no picture";
  EXPECT_EQ(buffer.Size(), 0u);
}

// A frame larger than the reserved room is kept, not lost; one beyond the bound leaves the
// previous picture in place.
TEST(LiveImageBufferTest, GrowsToFitLargePicturesWithinItsBound) {
  CLiveImageBuffer buffer;
  // One byte more than the initial room forces the buffer to grow.
  const auto large = Picture(kLiveImageInitialCapacity + 1, 0xAB);
  ASSERT_TRUE(buffer.Store(large));
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(buffer.CopyTo(out));
  EXPECT_EQ(out, large);
  EXPECT_GE(buffer.Lock().Capacity(), large.size());

  const auto small = Picture(100, 0x11);
  ASSERT_TRUE(buffer.Store(small));
  ASSERT_TRUE(buffer.CopyTo(out));
  EXPECT_EQ(out, small);

  // The bound is inclusive: exactly kLiveImageMaxCapacity bytes is stored, and one byte more is
  // refused while the 0x22 picture stays.
  EXPECT_TRUE(buffer.Store(Picture(kLiveImageMaxCapacity, 0x22)));
  EXPECT_FALSE(buffer.Store(Picture(kLiveImageMaxCapacity + 1, 0x33)));
  ASSERT_TRUE(buffer.CopyTo(out));
  EXPECT_EQ(out.size(), kLiveImageMaxCapacity);
  EXPECT_EQ(out.back(), 0x22);
}

TEST(LiveImageBufferTest, ReserveFollowsItsRules) {
  CLiveImageBuffer buffer;
  ASSERT_TRUE(buffer.Store(Picture(1000, 7)));
  auto locked = buffer.Lock();
  // Asking for 500 without exact leaves the current room as it is.
  EXPECT_TRUE(locked.Reserve(500, false));
  EXPECT_EQ(locked.Capacity(), kLiveImageInitialCapacity) << "without exact, room only grows";
  EXPECT_TRUE(locked.Reserve(2000, true));
  EXPECT_EQ(locked.Capacity(), 2000u);
  EXPECT_EQ(locked.Size(), 1000u) << "the picture still fits";
  EXPECT_EQ(locked.Data()[999], 7);
  EXPECT_EQ(locked.Data()[1999], 0) << "new room is zero-filled";
  // Shrinking the room to 500 exactly, below the 1000-byte picture, drops the picture.
  EXPECT_TRUE(locked.Reserve(500, true));
  EXPECT_EQ(locked.Size(), 0u) << "a cut picture is no picture";
  // The request beyond the bound fails and the room stays at 500.
  EXPECT_FALSE(locked.Reserve(kLiveImageMaxCapacity + 1, false));
  EXPECT_EQ(locked.Capacity(), 500u);
  // SetSize is clamped to the capacity, so 10000 becomes 500.
  locked.SetSize(10000);
  EXPECT_EQ(locked.Size(), 500u);
}

// Readers copy while the producer replaces pictures of changing sizes: every copy is one whole
// picture, never a mix of two.
TEST(LiveImageBufferTest, CopiesAreWholePicturesUnderConcurrentStores) {
  CLiveImageBuffer buffer;
  ASSERT_TRUE(buffer.Store(Picture(10, 0)));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      std::vector<std::uint8_t> out;
      while (!done.load()) {
        if (!buffer.CopyTo(out)) continue;
        // Picture i is (i % 250) * 1100 + 10 bytes of the value i % 250.
        if (out.size() != static_cast<std::size_t>(out.front()) * 1100 + 10) ++torn;
        for (std::uint8_t byte : out) {
          if (byte != out.front()) {
            ++torn;
            break;
          }
        }
      }
    });
  }
  for (int i = 0; i < 500; ++i) {
    const auto value = static_cast<std::uint8_t>(i % 250);
    // The result of Store is ignored, so any picture it refuses is simply skipped.
    buffer.Store(Picture(static_cast<std::size_t>(value) * 1100 + 10, value));
  }
  // The readers stop only after all 500 stores are done.
  done.store(true);
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace korvan
