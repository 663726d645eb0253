/*
 * Checks the stamping of a frame. CImageStamp copies a source picture into a separate image, then
 * draws the date and time from a supplied clock and a logo loaded from the bitmap named in the
 * settings. The fixture uses a grey 320 x 240 source and a centred 100 x 40 logo. Its clock lambda
 * returns now_, so a test can change the time between stamps. When the logo does not fit,
 * StampFrame returns false but still produces the copy and the timestamp; an empty source empties
 * the target.
 */
#include "image/image_stamp.h"

#include <gtest/gtest.h>

#include "image/stamp_test_env.h"

namespace korvan {
namespace {

using test::Colour;
using test::PixelAt;

constexpr Colour kGrey{90, 90, 90};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kLogoColour{10, 200, 30};

class ImageStampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(source_.Allocate(320, 240));
    test::Fill(source_, kGrey);
    settings_.stampEnable = true;
    settings_.overlayEnable = true;
    settings_.logoColumn = LogoColumn::kCenter;
    settings_.logoRow = LogoRow::kCenter;
    // The logo file is written into the private test directory, and its path is stored before the
    // settings are handed to the stamp.
    settings_.logoFile = WriteLogo("logo.bmp", 100, 40);
    stamp_.SetSettings(settings_);
  }

  std::string WriteLogo(const std::string& name, int width, int height) {
    const std::string path = env_.Files().File(name);
    EXPECT_TRUE(test::WriteBitmapFile(path, {.width = width, .height = height,
                                             .pixel = [](int, int) { return kLogoColour; }}));
    return path;
  }

  test::CStampTestEnv env_;
  StampTime now_{2024, 6, 1, 8, 0, 0};
  // The clock returns the current now_ when called, so a later change to now_ shows in the next
  // stamp.
  CImageStamp stamp_{[this] { return now_; }};
  ImageSettings settings_;
  CFrameImage source_;
};

TEST_F(ImageStampTest, StampsACopyAndLeavesTheSourceAlone) {
  ASSERT_TRUE(stamp_.LoadLogo());
  CFrameImage stamped;
  ASSERT_TRUE(stamp_.StampFrame(source_, stamped));
  ASSERT_EQ(stamped.Width(), 320);
  ASSERT_EQ(stamped.Height(), 240);
  // "01;06;2024": the first '0' has its top bar at (212, 191) in white.
  EXPECT_EQ(PixelAt(stamped, 212, 191), kWhite);
  // Centred 100 x 40 logo: x = (320 - 100) / 2 = 110 and y = (240 - 40) / 2 = 100, so it covers
  // 110..209 by 100..139; the pixels just outside stay grey.
  EXPECT_EQ(PixelAt(stamped, 110, 100), kLogoColour);
  EXPECT_EQ(PixelAt(stamped, 209, 139), kLogoColour);
  EXPECT_EQ(PixelAt(stamped, 109, 100), kGrey);
  EXPECT_EQ(PixelAt(stamped, 110, 140), kGrey);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(source_, x, y), kGrey) << x << "," << y;
  }

  // The copy is reused for the next picture and shows the new time, not the old stamp under it.
  now_.hour = 19;
  ASSERT_TRUE(stamp_.StampFrame(source_, stamped));
  // "19:00:00" from (228, 218) in small digits: the '1' has no top bar.
  EXPECT_EQ(PixelAt(stamped, 230, 219), kGrey);
}

TEST_F(ImageStampTest, LogoLargerThanThePictureIsLeftOutButTheTimeIsStillDrawn) {
  settings_.logoFile = WriteLogo("wide.bmp", 321, 10);
  stamp_.SetSettings(settings_);
  ASSERT_TRUE(stamp_.LoadLogo());
  CFrameImage stamped;
  // A 321-wide logo cannot fit 320, so the call reports false, yet the timestamp is still drawn
  // and the corner left grey.
  EXPECT_FALSE(stamp_.StampFrame(source_, stamped));
  EXPECT_EQ(PixelAt(stamped, 212, 191), kWhite);
  EXPECT_EQ(PixelAt(stamped, 0, 0), kGrey);
}

TEST_F(ImageStampTest, TinyPicturesAreStampedWithoutOverrun) {
  ASSERT_TRUE(stamp_.LoadLogo());
  for (const auto& [w, h] : std::initializer_list<std::pair<int, int>>{{1, 1}, {7, 3}, {99, 45}}) {
    CFrameImage tiny;
    ASSERT_TRUE(tiny.Allocate(w, h));
    CFrameImage stamped;
    // Even a 1 x 1 picture must be handled without drawing past its pixels, and the copy keeps the
    // source's width.
    EXPECT_FALSE(stamp_.StampFrame(tiny, stamped)) << "the 100 x 40 logo does not fit " << w << "x" << h;
    EXPECT_EQ(stamped.Width(), w);
  }
}

TEST_F(ImageStampTest, NothingSwitchedOnGivesAPlainCopy) {
  settings_.stampEnable = false;
  settings_.overlayEnable = false;
  stamp_.SetSettings(settings_);
  ASSERT_TRUE(stamp_.LoadLogo());
  CFrameImage stamped;
  ASSERT_TRUE(stamp_.StampFrame(source_, stamped));
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) ASSERT_EQ(PixelAt(stamped, x, y), kGrey);
  }
}

TEST_F(ImageStampTest, EmptySourceGivesNoPicture) {
  CFrameImage empty;
  CFrameImage stamped;
  ASSERT_TRUE(stamped.Allocate(4, 4));
  EXPECT_FALSE(stamp_.StampFrame(empty, stamped));
  // The earlier 4 x 4 target is emptied rather than left with its old pixels.
  EXPECT_TRUE(stamped.Empty());
}

TEST_F(ImageStampTest, UnusableLogoFileDropsTheOldLogoButNotASnapshotOfIt) {
  ASSERT_TRUE(stamp_.LoadLogo());
  // The snapshot holds its own shared pointer to the logo, which a later failed reload cannot take
  // away.
  const OverlaySnapshot taken = stamp_.Overlay();
  ASSERT_NE(taken.logo, nullptr);
  EXPECT_TRUE(taken.enable);
  EXPECT_EQ(taken.column, LogoColumn::kCenter);

  settings_.logoFile = env_.Files().File("missing.bmp");
  stamp_.SetSettings(settings_);
  std::string error;
  EXPECT_FALSE(stamp_.LoadLogo(&error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(stamp_.HasLogo());
  EXPECT_EQ(stamp_.Overlay().logo, nullptr);
  EXPECT_EQ(taken.logo->width, 100) << "a thread's copy keeps its logo";

  CFrameImage stamped;
  EXPECT_TRUE(stamp_.StampFrame(source_, stamped)) << "no logo: nothing that could fail to fit";
  EXPECT_EQ(PixelAt(stamped, 110, 100), kGrey);
}

}  // namespace
}  // namespace korvan
