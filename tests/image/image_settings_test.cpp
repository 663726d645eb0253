/*
 * Checks loading and saving of the image settings in a private settings store. It covers the
 * defaults when nothing is stored, and a round trip that also checks each value's stored name and
 * type. Stored values outside their ranges or of the wrong type must be ignored. The fixture
 * points the application directory at a fixed path so the default logo path can be checked.
 */
#include "image/image_settings.h"

#include <gtest/gtest.h>

#include "image/stamp_test_env.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

class ImageSettingsTest : public ::testing::Test {
 protected:
  // appDir is global application state: SetUp fixes it so the default logo path is predictable,
  // and TearDown puts back the value saved before SetUp ran.
  void SetUp() override { App().appDir = "/opt/station/"; }
  void TearDown() override { App().appDir = savedDir_; }

  CSettingsKey& Section() {
    // Opens the Image section under the application title on first use, so tests can read and
    // write raw stored values beside the settings functions.
    if (!key_.IsOpen()) CreateSettingsSection(key_, App().appTitle, "Image");
    return key_;
  }

  test::CStampTestEnv env_;
  // Initialised when the fixture is built, before SetUp changes appDir, so it captures the
  // original directory.
  std::string savedDir_ = App().appDir;
  CSettingsKey key_;
};

TEST_F(ImageSettingsTest, DefaultsAreKeptWhenNothingIsStored) {
  ImageSettings loaded;
  ASSERT_TRUE(LoadImageSettings(loaded));
  EXPECT_FALSE(loaded.stampEnable);
  EXPECT_TRUE(loaded.stampTransparent);
  EXPECT_EQ(loaded.dateOrder, DateOrder::kDayMonthYear);
  EXPECT_EQ(loaded.digitSize, DigitSize::kSmall);
  EXPECT_EQ(loaded.textColour, 0xFFFFFFu);
  EXPECT_EQ(loaded.backColour, 0u);
  EXPECT_EQ(loaded.logoFile, "/opt/station/kvlogo.bmp");
  EXPECT_FALSE(loaded.overlayEnable);
  EXPECT_FALSE(loaded.overlayTransparent);
  EXPECT_EQ(loaded.logoColumn, LogoColumn::kRight);
  EXPECT_EQ(loaded.logoRow, LogoRow::kTop);
}

TEST_F(ImageSettingsTest, SavedValuesComeBackUnderTheirNames) {
  ImageSettings saved;
  saved.stampEnable = true;
  saved.stampTransparent = false;
  saved.dateOrder = DateOrder::kMonthDayYear;
  saved.digitSize = DigitSize::kNormal;
  saved.textColour = 0x00FFFF;
  saved.backColour = 0x123456;
  saved.logoFile = "/srv/logos/front door.bmp";
  saved.overlayEnable = true;
  saved.overlayTransparent = true;
  saved.logoColumn = LogoColumn::kCenter;
  saved.logoRow = LogoRow::kBottom;
  ASSERT_TRUE(SaveImageSettings(saved));

  ImageSettings loaded;
  ASSERT_TRUE(LoadImageSettings(loaded));
  EXPECT_EQ(loaded, saved);

  // Enums are stored as numbers here: kMonthDayYear and kNormal as 1, the centre column as 1 and
  // the bottom row as 2.
  const std::pair<const char*, std::uint32_t> dwords[] = {
      {"StampEnable", 1}, {"StampTrans", 0},    {"StampFormat", 1},        {"StampSize", 1},
      {"TextColor", 0x00FFFF}, {"BackColor", 0x123456}, {"Overlay", 1}, {"OverlayTransparent", 1},
      {"OverlayHorizontal", 1}, {"OverlayVertical", 2}};
  for (const auto& [name, expected] : dwords) {
    std::uint32_t value = 0;
    EXPECT_EQ(Section().QueryDword(name, value), kSettingsOk) << name;
    EXPECT_EQ(value, expected) << name;
  }
  std::string file;
  EXPECT_EQ(Section().QueryString("BMPFile", file, 512), kSettingsOk);
  EXPECT_EQ(file, saved.logoFile);
}

TEST_F(ImageSettingsTest, UnusableStoredValuesKeepTheDefaults) {
  Section().SetDword("StampFormat", 2);
  Section().SetDword("StampSize", 7);
  Section().SetDword("OverlayHorizontal", 3);
  Section().SetDword("OverlayVertical", 0xFFFFFFFFu);
  // One character over kMaxLogoFileName must be refused; further down, exactly the maximum is
  // accepted.
  Section().SetString("BMPFile", std::string(kMaxLogoFileName + 1, 'a'));
  Section().SetString("StampEnable", "1");  // wrong type
  ImageSettings loaded;
  ASSERT_TRUE(LoadImageSettings(loaded));
  // Every unusable value fell back to its default, so the whole struct equals a default one.
  EXPECT_EQ(loaded, ImageSettings{});

  Section().SetString("BMPFile", std::string(kMaxLogoFileName, 'a'));
  ASSERT_TRUE(LoadImageSettings(loaded));
  EXPECT_EQ(loaded.logoFile.size(), kMaxLogoFileName);
}

}  // namespace
}  // namespace korvan
