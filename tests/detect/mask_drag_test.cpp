#include "detect/mask_drag.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvan {
namespace {

long Ignored(const CRegionMask& mask) {
  return std::count(mask.Bytes().begin(), mask.Bytes().end(), kMaskIgnored);
}

class MaskDragTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mask_.Reset(40, 30)); }

  // Press at `from` at t = 1000 ms, move to `to`, release after `heldMs`.
  bool Drag(MaskDragButton button, MaskPoint from, MaskPoint to, std::int64_t heldMs) {
    EXPECT_TRUE(drag_.Press(button, from, 1000));
    drag_.Move(to);
    return drag_.Release(button, 1000 + heldMs, mask_);
  }

  CRegionMask mask_;
  CMaskDrag drag_;
};

TEST_F(MaskDragTest, LeftDragIgnoresAndRightDragWatchesTheSameRectangle) {
  ASSERT_TRUE(Drag(MaskDragButton::kLeft, {10, 10}, {20, 15}, 250));
  EXPECT_EQ(Ignored(mask_), 10 * 5);
  EXPECT_EQ(mask_.At(10, 10), kMaskIgnored);
  EXPECT_EQ(mask_.At(19, 14), kMaskIgnored);
  EXPECT_EQ(mask_.At(20, 14), kMaskWatched);
  EXPECT_EQ(mask_.At(19, 15), kMaskWatched);
  EXPECT_FALSE(drag_.Active());

  // Dragged backwards: the same rectangle.
  ASSERT_TRUE(Drag(MaskDragButton::kRight, {20, 15}, {10, 10}, 250));
  EXPECT_EQ(Ignored(mask_), 0);
}

TEST_F(MaskDragTest, OnlyAButtonHeldLongerThanTheMinimumWrites) {
  struct Case {
    std::int64_t heldMs;
    bool writes;
  };
  for (const Case c : {Case{0, false}, Case{CMaskDrag::kMinimumDragMs, false}, Case{CMaskDrag::kMinimumDragMs + 1, true}}) {
    SCOPED_TRACE(c.heldMs);
    mask_.Clear();
    EXPECT_EQ(Drag(MaskDragButton::kLeft, {0, 0}, {5, 5}, c.heldMs), c.writes);
    EXPECT_EQ(Ignored(mask_), c.writes ? 25 : 0);
    EXPECT_FALSE(drag_.Active());
  }
}

TEST_F(MaskDragTest, OneButtonDragsAtATime) {
  ASSERT_TRUE(drag_.Press(MaskDragButton::kLeft, {1, 1}, 0));
  EXPECT_FALSE(drag_.Press(MaskDragButton::kRight, {30, 20}, 10));
  EXPECT_FALSE(drag_.Press(MaskDragButton::kLeft, {30, 20}, 10));  // the start point stays
  drag_.Move({4, 3});
  EXPECT_FALSE(drag_.Release(MaskDragButton::kRight, 500, mask_));
  EXPECT_TRUE(drag_.Active());
  EXPECT_TRUE(drag_.Release(MaskDragButton::kLeft, 500, mask_));
  EXPECT_EQ(Ignored(mask_), 3 * 2);
  EXPECT_EQ(mask_.At(1, 1), kMaskIgnored);

  // A release without a drag, a cancelled drag and a move without a drag change nothing.
  mask_.Clear();
  drag_.Move({9, 9});
  EXPECT_FALSE(drag_.Release(MaskDragButton::kLeft, 900, mask_));
  ASSERT_TRUE(drag_.Press(MaskDragButton::kLeft, {0, 0}, 0));
  drag_.Move({9, 9});
  drag_.Cancel();
  EXPECT_FALSE(drag_.Release(MaskDragButton::kLeft, 900, mask_));
  EXPECT_EQ(Ignored(mask_), 0);
}

TEST_F(MaskDragTest, PendingRectangleIsClampedLikeTheWrite) {
  // Dragged far past the bottom-right corner: the end point is clamped to the last pixel, which
  // itself is left out.
  ASSERT_TRUE(drag_.Press(MaskDragButton::kLeft, {-7, -3}, 0));
  drag_.Move({500, 900});
  const MaskRect pending = drag_.PendingRect(40, 30);
  EXPECT_EQ(pending, (MaskRect{0, 0, 39, 29}));
  ASSERT_TRUE(drag_.Release(MaskDragButton::kLeft, 300, mask_));
  EXPECT_EQ(Ignored(mask_), 39 * 29);
  EXPECT_EQ(mask_.At(38, 28), kMaskIgnored);
  EXPECT_EQ(mask_.At(39, 0), kMaskWatched);
  EXPECT_EQ(mask_.At(0, 29), kMaskWatched);

  EXPECT_TRUE((MaskRect{5, 5, 5, 9}).Empty());
  EXPECT_TRUE(CMaskDrag().PendingRect(0, 10).Empty());
}

}  // namespace
}  // namespace korvan
