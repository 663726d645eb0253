/*
 * Checks the JPEG archive settings in three ways: the defaults built from the scoped station, a
 * save and load round trip that also reads each value back under its stored name, and loading that
 * keeps defaults when stored values are out of range, too long or of the wrong type. Each test
 * gets its own settings directory through a scoped environment variable, so stored values never
 * carry over between tests.
 */
#include "archive/jpg_archive_settings.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

class JpgArchiveSettingsTest : public ::testing::Test {
 protected:
  // Opens the "Archive" section on first use and keeps it open in key_, so later calls reuse one
  // handle. The tests write raw values through it before calling LoadJpgArchiveSettings.
  CSettingsKey& Section() {
    if (!key_.IsOpen()) CreateSettingsSection(key_, App().appTitle, "Archive");
    return key_;
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  // Station root "/srv/korvan/" with camera 2 gives the default "/srv/korvan/jpg/CAM2/". The inner
  // scope with kNoCamera drops the CAM part.
  test::CScopedStation station_{"/srv/korvan/", 2};
  CSettingsKey key_;
};

TEST_F(JpgArchiveSettingsTest, DefaultDirectoryIsPerCameraBelowTheStation) {
  EXPECT_EQ(DefaultJpgDir(), "/srv/korvan/jpg/CAM2/");
  EXPECT_EQ(JpgArchiveSettings{}.dir, "/srv/korvan/jpg/CAM2/");
  test::CScopedStation single("/srv/korvan/", kNoCamera);
  EXPECT_EQ(DefaultJpgDir(), "/srv/korvan/jpg/");

  const JpgArchiveSettings defaults;
  EXPECT_EQ(defaults.quality, 30u);
  EXPECT_EQ(defaults.saveRateMs, 500u);
  EXPECT_FALSE(defaults.keepPreAlarm);
  EXPECT_EQ(defaults.timeBetweenMs, 100u);
  EXPECT_EQ(defaults.maxImages, 10u);
}

TEST_F(JpgArchiveSettingsTest, SavedValuesComeBackUnderTheirNames) {
  JpgArchiveSettings saved;
  saved.dir = "/media/archive/front door/";
  saved.quality = 85;
  saved.saveRateMs = 600000;
  saved.keepPreAlarm = true;
  saved.timeBetweenMs = 10;
  saved.maxImages = 100;
  ASSERT_TRUE(SaveJpgArchiveSettings(saved));

  JpgArchiveSettings loaded;
  ASSERT_TRUE(LoadJpgArchiveSettings(loaded));
  EXPECT_EQ(loaded, saved);

  std::string dir;
  EXPECT_EQ(Section().QueryString("JPGDir", dir, 512), kSettingsOk);
  EXPECT_EQ(dir, saved.dir);
  const std::pair<const char*, std::uint32_t> dwords[] = {
      {"JPGQuality", 85},     {"JPGSaveRate", 600000}, {"JPGEnablePrev", 1},
      {"JPGTimeBetween", 10}, {"JPGMaxImages", 100}};
  for (const auto& [name, expected] : dwords) {
    std::uint32_t value = 0;
    EXPECT_EQ(Section().QueryDword(name, value), kSettingsOk) << name;
    EXPECT_EQ(value, expected) << name;
  }
}

TEST_F(JpgArchiveSettingsTest, ValuesOutsideTheirRangesKeepTheDefaults) {
  JpgArchiveSettings loaded;
  ASSERT_TRUE(LoadJpgArchiveSettings(loaded));
  EXPECT_EQ(loaded, JpgArchiveSettings{});

  // Each value lies one step past a bound: an empty directory, quality 9, rate 49, 1000000 ms
  // between pictures and zero images. Every one is rejected, and the defaults remain.
  Section().SetString("JPGDir", "");
  Section().SetDword("JPGQuality", 9);
  Section().SetDword("JPGSaveRate", 49);
  Section().SetDword("JPGTimeBetween", 1000000);
  Section().SetDword("JPGMaxImages", 0);
  ASSERT_TRUE(LoadJpgArchiveSettings(loaded));
  EXPECT_EQ(loaded, JpgArchiveSettings{});

  // The other side of the bounds: a directory one character over kMaxJpgDirLength, and 101 for
  // quality and image count. The rate is stored as a string where a dword is read.
  Section().SetString("JPGDir", std::string(kMaxJpgDirLength + 1, 'd'));
  Section().SetDword("JPGQuality", 101);
  Section().SetDword("JPGMaxImages", 101);
  Section().SetString("JPGSaveRate", "700");  // wrong type
  ASSERT_TRUE(LoadJpgArchiveSettings(loaded));
  EXPECT_EQ(loaded, JpgArchiveSettings{});

  // The bounds themselves are fine; a directory without its closing '/' gets one.
  Section().SetString("JPGDir", "relative/archive");
  Section().SetDword("JPGQuality", 10);
  Section().SetDword("JPGSaveRate", 50);
  Section().SetDword("JPGTimeBetween", 999999);
  Section().SetDword("JPGMaxImages", 1);
  ASSERT_TRUE(LoadJpgArchiveSettings(loaded));
  // Quality 10, rate 50, 999999 ms and one image are the accepted extremes, just inside the
  // rejected values above.
  EXPECT_EQ(loaded.dir, "relative/archive/");
  EXPECT_EQ(loaded.quality, 10u);
  EXPECT_EQ(loaded.saveRateMs, 50u);
  EXPECT_EQ(loaded.timeBetweenMs, 999999u);
  EXPECT_EQ(loaded.maxImages, 1u);
}

}  // namespace
}  // namespace korvan
