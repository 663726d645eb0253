/*
 * Checks a pool of camera frames handed out as shared pointers. A frame returns to the pool's
 * spares only after its last holder releases it. It comes back with its format kept but its
 * sequence reset to zero. At most the number of spares given to Create are kept, and Trim drops
 * all of them. Each frame keeps its pool alive until the frame itself is released.
 */
#include "image/frame_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvan {
namespace {

TEST(FramePoolTest, AFrameComesBackOnlyWhenTheLastHolderLetsGo) {
  const auto pool = CFramePool::Create(2);
  std::shared_ptr<CCameraFrame> first = pool->Take();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(first->Allocate(PixelFormat::kI420, 64, 48));
  first->SetSequence(7);
  const CCameraFrame* storage = first.get();
  std::shared_ptr<const CCameraFrame> consumer = first;  // the still picture keeps its share
  first.reset();
  // The consumer still shares the frame, so it is not yet a spare and Take must hand out different
  // storage.
  EXPECT_EQ(pool->Spares(), 0u);
  const std::shared_ptr<CCameraFrame> second = pool->Take();
  EXPECT_NE(second.get(), storage) << "a frame somebody holds is never written over";

  consumer.reset();
  EXPECT_EQ(pool->Spares(), 1u);
  const std::shared_ptr<CCameraFrame> reused = pool->Take();
  EXPECT_EQ(reused.get(), storage);
  EXPECT_EQ(reused->Format(), PixelFormat::kI420) << "its layout and storage are kept for the next grab";
  EXPECT_EQ(reused->Sequence(), 0u) << "but it holds no picture of the run any more";
}

TEST(FramePoolTest, KeepsOnlyItsSparesAndFreesThemWhenTrimmed) {
  const auto pool = CFramePool::Create(2);
  std::vector<std::shared_ptr<CCameraFrame>> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(pool->Take());
  frames.clear();
  // Five frames come back, but the pool created with 2 keeps only two.
  EXPECT_EQ(pool->Spares(), 2u);
  pool->Trim();
  EXPECT_EQ(pool->Spares(), 0u);
}

TEST(FramePoolTest, AFrameMayOutliveItsPoolsOwner) {
  auto pool = CFramePool::Create();
  std::shared_ptr<CCameraFrame> frame = pool->Take();
  ASSERT_TRUE(frame->Allocate(PixelFormat::kBgr24, 8, 8));
  const std::weak_ptr<CFramePool> watch = pool;
  pool.reset();
  EXPECT_FALSE(watch.expired()) << "the frame keeps the pool it goes back to";
  frame.reset();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace korvan
