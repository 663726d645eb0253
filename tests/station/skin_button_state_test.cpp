/*
 * Tests the button state built from a strip of equal frames laid side by side: Init divides the
 * strip width by the kind's frame count and reads frame 0 once into a mask of dark pixels, the
 * button's shape. The later frames are the ones drawn. Mouse and key calls change the hot,
 * pressed, on, inactive and alternate flags and return a reaction that tells the caller whether to
 * redraw, show or hide the tip, or fire the command. CurrentFrame derives the frame to draw from
 * those flags, and TipText derives the tip from the kind, the set, the inactive state and the
 * hint.
 */
#include "station/skin_button_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "image/frame_image.h"

namespace korvan {
namespace {

// Frames are square, kSide pixels a side, so frame n starts at x = n * kSide.
constexpr int kSide = 10;

// Writes one pixel as three bytes in blue, green, red order; starting from Row(y) keeps padded
// rows right.
void SetPixel(CFrameImage& image, int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::uint8_t* pixel = image.Row(y) + 3 * x;
  pixel[0] = b;
  pixel[1] = g;
  pixel[2] = r;
}

// A white strip of `frames` frames, kSide square, whose shape frame is dark in its left half.
void MakeStrip(CFrameImage& strip, int frames) {
  ASSERT_TRUE(strip.Allocate(kSide * frames, kSide));
  std::memset(strip.Pixels(), 0xFF, strip.PixelBytes());
  for (int y = 0; y < kSide; ++y) {
    // Only x below kSide / 2 is darkened, which lies wholly in frame 0, so the shape is its left
    // five columns and every drawn frame stays white.
    for (int x = 0; x < kSide / 2; ++x) SetPixel(strip, x, y, 0, 0, 0);
  }
}

CSkinButtonState MakeButton(SkinButtonKind kind, const char* tip = "Start",
                            const char* alternateTip = "Stop") {
  CFrameImage strip;
  MakeStrip(strip, SkinFrameCount(kind));
  CSkinButtonState state;
  // EXPECT rather than ASSERT, as gtest's fatal assertions need a function that returns void.
  EXPECT_TRUE(state.Init(strip, kind, tip, alternateTip));
  return state;
}

// A 300-pixel strip gives a plain button 300 / 6 = 50-pixel frames and a two-set button 300 / 11 =
// 27, with integer division dropping the 3 left over; the frame height is the strip height.
TEST(SkinButtonStateTest, FrameSizeFollowsThePictureAndKind) {
  CFrameImage strip;
  ASSERT_TRUE(strip.Allocate(300, 20));
  CSkinButtonState plain;
  ASSERT_TRUE(plain.Init(strip, SkinButtonKind::kPlain, "", ""));
  EXPECT_EQ(plain.FrameWidth(), 50);
  EXPECT_EQ(plain.FrameHeight(), 20);
  CSkinButtonState twoSets;
  ASSERT_TRUE(twoSets.Init(strip, SkinButtonKind::kTwoSets, "", ""));
  EXPECT_EQ(twoSets.FrameWidth(), 27);

  CFrameImage narrow;
  ASSERT_TRUE(narrow.Allocate(10, 20));
  CSkinButtonState refused;
  // Ten pixels over eleven frames leaves a frame width of 0, which Init refuses, as it refuses an
  // image with no pixels.
  EXPECT_FALSE(refused.Init(narrow, SkinButtonKind::kTwoSets, "", ""));
  EXPECT_FALSE(refused.Init(CFrameImage(), SkinButtonKind::kPlain, "", ""));
}

TEST(SkinButtonStateTest, ShapeMaskReadsEveryPaddedRowAndTheMeanThreshold) {
  // 270 pixels wide: rows of 810 bytes padded to 812, frames 45 wide.
  CFrameImage strip;
  // 270 pixels of three bytes make 810 bytes a row, rounded up to the next multiple of four, 812;
  // stepping 810 bytes a row would drift two bytes per row and miss the diagonal.
  ASSERT_TRUE(strip.Allocate(270, 6));
  ASSERT_EQ(strip.Stride(), 812);
  std::memset(strip.Pixels(), 0xFF, strip.PixelBytes());
  // A diagonal at x = 7y, reaching x = 35 on row 5, so each padded row must be found for its dark
  // pixel.
  for (int y = 0; y < 6; ++y) SetPixel(strip, 7 * y, y, 0, 0, 0);
  SetPixel(strip, 44, 0, 19, 19, 21);  // mean 19: inside
  SetPixel(strip, 44, 1, 20, 20, 20);  // mean 20: outside
  SetPixel(strip, 44, 2, 0, 0, 59);    // mean 19: inside
  SetPixel(strip, 45, 3, 0, 0, 0);     // first column of frame 1, not the shape
  CSkinButtonState state;
  ASSERT_TRUE(state.Init(strip, SkinButtonKind::kPlain, "", ""));
  ASSERT_EQ(state.FrameWidth(), 45);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 45; ++x) {
      // Inside holds where the integer mean of blue, green and red is below 20, as 59 / 3 = 19 and
      // 60 / 3 = 20 show.
      const bool expected = x == 7 * y || (x == 44 && (y == 0 || y == 2));
      EXPECT_EQ(state.Inside(x, y), expected) << x << "," << y;
    }
  }
  // Points outside columns 0 to 44 and rows 0 to 5 are outside, including the dark pixel at x 45,
  // which belongs to frame 1.
  EXPECT_FALSE(state.Inside(-1, 0));
  EXPECT_FALSE(state.Inside(45, 3));
  EXPECT_FALSE(state.Inside(0, 6));
}

TEST(SkinButtonStateTest, CurrentFrameFollowsThePriorityOfStates) {
  CSkinButtonState state = MakeButton(SkinButtonKind::kTwoSets);
  // Frames by priority: 1 normal, 2 hot, 3 pressed, 4 on, 5 inactive, each later state covering
  // the earlier ones; the alternate set adds 5, giving 10.
  EXPECT_EQ(state.CurrentFrame(), 1);
  state.Move(1, 1);
  EXPECT_EQ(state.CurrentFrame(), 2);
  state.Press(1, 1);
  EXPECT_EQ(state.CurrentFrame(), 3);
  EXPECT_TRUE(state.SetOn(true));
  EXPECT_EQ(state.CurrentFrame(), 4);
  EXPECT_TRUE(state.SetInactive(true));
  EXPECT_EQ(state.CurrentFrame(), 5);
  EXPECT_TRUE(state.SetAlternate(true));
  EXPECT_EQ(state.CurrentFrame(), 10);
  // FrameOffset is the frame number times the frame width, with frame 0, the shape, at offset 0.
  EXPECT_EQ(state.FrameOffset(), 10 * kSide);
  // Setting a flag to the value it already has returns false, so the caller can skip a redraw.
  EXPECT_FALSE(state.SetAlternate(true));

  // A plain button has no alternate set.
  CSkinButtonState plain = MakeButton(SkinButtonKind::kPlain);
  // The plain kind ignores the alternate flag, so the frame stays 1.
  plain.SetAlternate(true);
  EXPECT_EQ(plain.CurrentFrame(), 1);
}

TEST(SkinButtonStateTest, ClickInsideFiresOnceAndLeavesTheNormalFrame) {
  CSkinButtonState state = MakeButton(SkinButtonKind::kPlain);
  SkinButtonReaction hover = state.Move(2, 2);
  EXPECT_EQ(hover.tip, SkinTipAction::kShow);
  EXPECT_TRUE(hover.redraw);
  EXPECT_TRUE(state.Press(2, 2).redraw);
  EXPECT_TRUE(state.Tracking());
  const SkinButtonReaction release = state.Release(3, 3);
  EXPECT_TRUE(release.fire);
  // After the release the frame is 1, not hot, until the next move makes it hot without firing
  // again.
  EXPECT_EQ(state.CurrentFrame(), 1);
  EXPECT_FALSE(state.Tracking());
  // The pointer rests there: the next move makes it hot again, no second command.
  EXPECT_FALSE(state.Move(3, 3).fire);
  EXPECT_EQ(state.CurrentFrame(), 2);
  EXPECT_EQ(state.Leave().tip, SkinTipAction::kHide);
  EXPECT_EQ(state.CurrentFrame(), 1);
}

TEST(SkinButtonStateTest, DraggingOffBeforeReleasePostsNoCommand) {
  CSkinButtonState state = MakeButton(SkinButtonKind::kPlain);
  state.Press(1, 1);
  // x 8 is in the light half, so tracking goes on but the frame falls back to 1.
  state.Move(8, 1);  // light half of the shape: outside
  EXPECT_EQ(state.CurrentFrame(), 1);
  // Leaving the widget while held changes nothing: the release decides.
  EXPECT_FALSE(state.Leave().redraw);
  EXPECT_TRUE(state.Tracking());
  EXPECT_FALSE(state.Release(30, 30).fire);
  EXPECT_EQ(state.CurrentFrame(), 1);

  // Dragged off, back on, then released inside: the click counts.
  state.Press(1, 1);
  state.Move(8, 1);
  // Coming back onto the shape shows the pressed frame 3 again.
  state.Move(1, 2);
  EXPECT_EQ(state.CurrentFrame(), 3);
  EXPECT_TRUE(state.Release(1, 2).fire);

  // Dragged off and released inside only on the last pixel the tracking did not see.
  state.Press(1, 1);
  state.Move(9, 9);
  // The release is judged by the last tracked move, outside at 9,9, even though the release point
  // itself is inside.
  EXPECT_FALSE(state.Release(1, 1).fire);
  EXPECT_EQ(state.CurrentFrame(), 1);
}

TEST(SkinButtonStateTest, LightPixelsAndInactiveButtonsIgnoreTheMouse) {
  CSkinButtonState state = MakeButton(SkinButtonKind::kPlain);
  // On a light pixel the button neither turns hot nor shows a tip, and a press there starts no
  // tracking.
  EXPECT_EQ(state.Move(7, 5).tip, SkinTipAction::kNone);
  EXPECT_EQ(state.CurrentFrame(), 1);
  state.Press(7, 5);
  EXPECT_FALSE(state.Tracking());
  EXPECT_FALSE(state.Release(7, 5).fire);

  state.SetInactive(true);
  state.Move(1, 1);
  // Inactive shows frame 5 even under the pointer, and with no hint set its tip is empty.
  EXPECT_EQ(state.CurrentFrame(), 5);
  EXPECT_EQ(state.TipText(), "");
  state.Press(1, 1);
  EXPECT_FALSE(state.Release(1, 1).fire);
  EXPECT_EQ(state.CurrentFrame(), 5);
}

TEST(SkinButtonStateTest, IndicatorIsNeverHotOrPressedAndHasNoTip) {
  // An indicator keeps frame 1 under move and press, fires nothing, and has no tip even when given
  // one.
  CSkinButtonState lamp = MakeButton(SkinButtonKind::kIndicator, "Lamp", "Lit");
  lamp.Move(1, 1);
  EXPECT_EQ(lamp.CurrentFrame(), 1);
  lamp.Press(1, 1);
  EXPECT_EQ(lamp.CurrentFrame(), 1);
  EXPECT_FALSE(lamp.Release(1, 1).fire);
  EXPECT_EQ(lamp.TipText(), "");
  lamp.SetOn(true);
  EXPECT_EQ(lamp.CurrentFrame(), 4);
  EXPECT_EQ(lamp.TipText(), "");
}

TEST(SkinButtonStateTest, TipFollowsTheSetAndIsCutToThirtyNineCharacters) {
  CSkinButtonState start = MakeButton(SkinButtonKind::kTwoSets);
  // The tip is the first name in the normal set and the alternate name once alternate or on is
  // set.
  EXPECT_EQ(start.TipText(), "Start");
  start.SetAlternate(true);
  EXPECT_EQ(start.TipText(), "Stop");
  start.SetAlternate(false);
  start.SetOn(true);
  EXPECT_EQ(start.TipText(), "Stop");

  std::string accented;
  for (int i = 0; i < 45; ++i) accented += "\xC3\xA9";  // "é"
  const std::string cut = CutSkinTip(accented);
  // CutSkinTip counts characters, not bytes: each "é" is two bytes, so 45 of them cut to 39
  // characters leave 78 bytes.
  EXPECT_EQ(cut.size(), 78u);
  EXPECT_EQ(CutSkinTip(std::string(39, 'a')), std::string(39, 'a'));
  EXPECT_EQ(CutSkinTip(std::string(40, 'a')), std::string(39, 'a'));
  CSkinButtonState longTip = MakeButton(SkinButtonKind::kPlain, accented.c_str(), "");
  EXPECT_EQ(longTip.TipText(), cut);
}

TEST(SkinButtonStateTest, AnInactiveButtonWithAHintNamesItselfAndSaysWhatToDo) {
  CSkinButtonState pref = MakeButton(SkinButtonKind::kPlain, "Preferences", "");
  pref.SetInactiveHint("Stop monitoring first");
  EXPECT_EQ(pref.TipText(), "Preferences") << "the hint is for the inactive button only";
  pref.SetInactive(true);
  // Only an inactive button with a hint shows its name, a newline, then the hint.
  EXPECT_EQ(pref.TipText(), "Preferences\nStop monitoring first");
  pref.SetInactiveHint("");
  // Inactive with an empty hint, the button has no tip at all.
  EXPECT_EQ(pref.TipText(), "");

  CSkinButtonState start = MakeButton(SkinButtonKind::kTwoSets);
  start.SetInactiveHint("Close the alarm settings first");
  start.SetInactive(true);
  start.SetAlternate(true);
  // The name comes from the current set, here the alternate "Stop".
  EXPECT_EQ(start.TipText(), "Stop\nClose the alarm settings first");

  CSkinButtonState lamp = MakeButton(SkinButtonKind::kIndicator, "Lamp", "Lit");
  lamp.SetInactiveHint("Close the alarm settings first");
  lamp.SetInactive(true);
  EXPECT_EQ(lamp.TipText(), "");
}

TEST(SkinButtonStateTest, TheFocusRingGoesRoundTheActiveArea) {
  const CSkinButtonState::Bounds left = MakeButton(SkinButtonKind::kPlain).ActiveBounds();
  // ActiveBounds boxes the shape's dark pixels, with right and bottom exclusive: the left half
  // gives 0,0 to 5,10.
  EXPECT_EQ((std::array{left.left, left.top, left.right, left.bottom}), (std::array{0, 0, kSide / 2, kSide}));

  // One dark pixel, then none at all (the whole frame).
  CFrameImage light;
  ASSERT_TRUE(light.Allocate(kSide * 6, kSide));
  std::memset(light.Pixels(), 0xFF, light.PixelBytes());
  SetPixel(light, 3, 4, 0, 0, 0);
  CSkinButtonState dot;
  ASSERT_TRUE(dot.Init(light, SkinButtonKind::kPlain, "", ""));
  const CSkinButtonState::Bounds one = dot.ActiveBounds();
  // A single dark pixel at 3,4 gives a box one pixel wide and high, 3,4 to 4,5.
  EXPECT_EQ((std::array{one.left, one.top, one.right, one.bottom}), (std::array{3, 4, 4, 5}));
  SetPixel(light, 3, 4, 0xFF, 0xFF, 0xFF);
  CSkinButtonState none;
  ASSERT_TRUE(none.Init(light, SkinButtonKind::kPlain, "", ""));
  const CSkinButtonState::Bounds all = none.ActiveBounds();
  // With no dark pixel the box falls back to the whole frame.
  EXPECT_EQ((std::array{all.left, all.top, all.right, all.bottom}), (std::array{0, 0, kSide, kSide}));
}

TEST(SkinButtonStateTest, SpaceShowsThePressAndFiresWhenItComesUp) {
  CSkinButtonState state = MakeButton(SkinButtonKind::kPlain);
  ASSERT_TRUE(state.Activatable());
  EXPECT_TRUE(state.KeyDown().redraw);
  EXPECT_EQ(state.CurrentFrame(), 3);
  EXPECT_FALSE(state.KeyDown().redraw) << "a repeated press changes nothing";
  const SkinButtonReaction up = state.KeyUp();
  EXPECT_TRUE(up.fire);
  EXPECT_EQ(state.CurrentFrame(), 1);
  EXPECT_FALSE(state.KeyUp().fire) << "one press, one command";

  // Cancelled (the focus went elsewhere) before it came up.
  state.KeyDown();
  // KeyCancel drops the held press, so the next KeyUp fires nothing.
  EXPECT_TRUE(state.KeyCancel().redraw);
  EXPECT_FALSE(state.KeyUp().fire);
  EXPECT_EQ(state.CurrentFrame(), 1);

  // Inactive at the press, or made inactive while held: no command.
  state.SetInactive(true);
  // An inactive button is not activatable, and one made inactive while the key is held fires
  // nothing on KeyUp.
  EXPECT_FALSE(state.Activatable());
  EXPECT_FALSE(state.KeyDown().redraw);
  EXPECT_FALSE(state.KeyUp().fire);
  state.SetInactive(false);
  state.KeyDown();
  state.SetInactive(true);
  EXPECT_FALSE(state.KeyUp().fire);

  CSkinButtonState lamp = MakeButton(SkinButtonKind::kIndicator);
  EXPECT_FALSE(lamp.Activatable());
  lamp.KeyDown();
  EXPECT_FALSE(lamp.KeyUp().fire);
}

}  // namespace
}  // namespace korvan
