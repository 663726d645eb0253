/*
 * Checks the video log settings: per-camera defaults and the codec file path taken from the scoped
 * station, a save and load round trip, and how loading treats stored values out of range. A
 * directory gets a trailing slash, and out-of-range rates are brought within their bounds. An
 * empty stored path leaves the directory already in the settings unchanged.
 */
#include "archive/video_log_settings.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/video_codec_file.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

class VideoLogSettingsTest : public ::testing::Test {
 protected:
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CScopedStation station_{"/srv/korvan/", 2};
};

TEST_F(VideoLogSettingsTest, DefaultsAndFileNamesArePerCamera) {
  const VideoLogSettings defaults;
  EXPECT_EQ(defaults.path, "/srv/korvan/avi/CAM2/");
  EXPECT_EQ(defaults.maxVidFrames, 10000u);
  EXPECT_EQ(defaults.normalRateMs, 5000u);
  EXPECT_EQ(defaults.alarmRateMs, 250u);
  EXPECT_TRUE(defaults.saveNormal);
  EXPECT_TRUE(defaults.saveAlarm);
  EXPECT_EQ(CodecFilePath(), "/srv/korvan/codec_CAM2.sav");
  test::CScopedStation single("/srv/korvan/", kNoCamera);
  EXPECT_EQ(DefaultVideoLogDir(), "/srv/korvan/avi/");
}

TEST_F(VideoLogSettingsTest, StoredValuesRoundTripAndOutOfRangeOnesAreBroughtIn) {
  VideoLogSettings settings;
  settings.path = "/data/avi";
  settings.maxVidFrames = 10;
  settings.saveAlarm = false;
  ASSERT_TRUE(SaveVideoLogSettings(settings));
  VideoLogSettings read;
  ASSERT_TRUE(LoadVideoLogSettings(read));
  EXPECT_EQ(read.path, "/data/avi/");
  EXPECT_EQ(read.maxVidFrames, 10u);
  EXPECT_FALSE(read.saveAlarm);

  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Logging"), kSettingsOk);
  // NormalRate 5 is raised to 20 and AlarmRate 200000000 lowered to 100000000. MaxVidFrames 3
  // comes back as 10.
  key.SetDword("MaxVidFrames", 3);
  key.SetDword("NormalRate", 5);
  key.SetDword("AlarmRate", 200000000);
  key.SetString("Path", "");
  key.Close();
  ASSERT_TRUE(LoadVideoLogSettings(read));
  EXPECT_EQ(read.maxVidFrames, 10u);
  EXPECT_EQ(read.normalRateMs, 20u);
  EXPECT_EQ(read.alarmRateMs, 100000000u);
  EXPECT_EQ(read.path, "/data/avi/");  // an empty directory keeps the one in use
}

}  // namespace
}  // namespace korvan
