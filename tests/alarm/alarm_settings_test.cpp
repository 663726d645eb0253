/*
 * Tests loading and saving the alarm settings in the "Alarm" section of the settings store.
 * Missing values give the defaults, and each field is stored under its own name as a DWORD or a
 * string. Stored values outside their ranges are brought into range on load. Each load parses the
 * file once, and each save parses and rewrites it once. The fixture opens the section directly,
 * both to inspect what was saved and to plant raw values.
 */
#include "alarm/alarm_settings.h"

#include <gtest/gtest.h>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "settings/settings_store.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

class AlarmSettingsTest : public ::testing::Test {
 protected:
  // Opens the section on first use, under the app title and "Alarm", and keeps it open for the
  // rest of the test.
  CSettingsKey& Section() {
    if (!key_.IsOpen()) CreateSettingsSection(key_, App().appTitle, "Alarm");
    return key_;
  }

  // A fresh temporary directory named by KORVAN_SETTINGS_DIR keeps values stored by one test from
  // reaching the next.
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  CSettingsKey key_;
};

TEST_F(AlarmSettingsTest, MissingValuesKeepTheDefaults) {
  AlarmSettings loaded;
  // Loading from an empty store succeeds and leaves every field at its default.
  ASSERT_TRUE(LoadAlarmSettings(loaded));
  const AlarmSettings defaults;
  EXPECT_EQ(loaded, defaults);
  EXPECT_EQ(defaults.alarmType, 0u);
  EXPECT_EQ(defaults.marginType, 0u);
  EXPECT_EQ(defaults.marginTime, 30u);
  EXPECT_FALSE(defaults.alarmOnce);
  EXPECT_FALSE(defaults.disableAll);
  EXPECT_TRUE(defaults.downcount);
  EXPECT_EQ(defaults.downTime, 10u);
  EXPECT_FALSE(defaults.smallImage);
  EXPECT_TRUE(defaults.enableMotion);
  EXPECT_FALSE(defaults.minimum);
  EXPECT_EQ(defaults.minimumLength, 500u);
  EXPECT_FALSE(defaults.screenSaverTrigger);
  EXPECT_TRUE(defaults.sendIp);
  EXPECT_TRUE(defaults.sendAlways);
  EXPECT_EQ(defaults.aliveTime, 300u);
  EXPECT_EQ(defaults.korvanUrl, "");
  EXPECT_EQ(defaults.relativUrl, "index.html");
  EXPECT_FALSE(defaults.proxyUse);
  EXPECT_EQ(defaults.proxyServer, "");
  // A marginTime of 30 s gives 30000 ms.
  EXPECT_EQ(defaults.MarginPeriodMs(), 30000u);
}

TEST_F(AlarmSettingsTest, SavedValuesComeBackUnderTheirNames) {
  AlarmSettings saved;
  saved.alarmType = 1;
  saved.marginType = 1;
  saved.marginTime = 0;
  saved.alarmOnce = true;
  saved.disableAll = true;
  saved.downcount = false;
  saved.downTime = 9000;
  saved.smallImage = true;
  saved.enableMotion = false;
  saved.minimum = true;
  saved.minimumLength = 100;
  saved.screenSaverTrigger = true;
  saved.sendIp = false;
  saved.sendAlways = false;
  saved.aliveTime = 6000;
  saved.korvanUrl = "central.example.org";
  saved.relativUrl = "cam/index.html";
  saved.proxyUse = true;
  saved.proxyServer = "proxy.lan:3128";
  ASSERT_TRUE(SaveAlarmSettings(saved));

  AlarmSettings loaded;
  ASSERT_TRUE(LoadAlarmSettings(loaded));
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(loaded.MarginPeriodMs(), 100u) << "a margin of 0 means 100 ms";

  // The DWORD names with the values saved above; flags are stored as 1 or 0.
  const std::pair<const char*, std::uint32_t> dwords[] = {
      {"AlarmType", 1},     {"AlarmMarginType", 1}, {"AlarmMarginTime", 0},
      {"AlarmOnce", 1},     {"DisableAll", 1},      {"Downcount", 0},
      {"DownTime", 9000},   {"SmallImage", 1},      {"EnableMotion", 0},
      {"Minimum", 1},       {"MinimumLength", 100}, {"ScreenSaverTrigger", 1},
      {"SendIP", 0},        {"SendAlways", 0},      {"AliveTime", 6000},
      {"PROXYUse", 1}};
  for (const auto& [name, expected] : dwords) {
    // Preset so that a query which leaves value untouched cannot pass by chance.
    std::uint32_t value = 12345;
    EXPECT_EQ(Section().QueryDword(name, value), kSettingsOk) << name;
    EXPECT_EQ(value, expected) << name;
  }
  const std::pair<const char*, const char*> texts[] = {{"KorvanURL", "central.example.org"},
                                                       {"RelativURL", "cam/index.html"},
                                                       {"PROXYServer", "proxy.lan:3128"}};
  for (const auto& [name, expected] : texts) {
    std::string value;
    EXPECT_EQ(Section().QueryString(name, value, 512), kSettingsOk) << name;
    EXPECT_EQ(value, expected) << name;
  }
}

TEST_F(AlarmSettingsTest, StoredValuesOutsideTheirRangesAreBroughtInside) {
  struct Case {
    const char* name;
    std::uint32_t stored;
    std::uint32_t AlarmSettings::*field;
    std::uint32_t loaded;
  };
  // Each case gives a raw stored value and what loading makes of it. alarmType and marginType
  // become at most 1, marginTime at most 6000, downTime 5 to 9000, minimumLength 100 to 4000, and
  // aliveTime 60 to 6000.
  const Case cases[] = {
      {"AlarmType", 7, &AlarmSettings::alarmType, 1},
      {"AlarmMarginType", 0xFFFFFFFF, &AlarmSettings::marginType, 1},
      {"AlarmMarginTime", 6001, &AlarmSettings::marginTime, 6000},
      {"DownTime", 0, &AlarmSettings::downTime, 5},
      {"DownTime", 9001, &AlarmSettings::downTime, 9000},
      {"MinimumLength", 99, &AlarmSettings::minimumLength, 100},
      {"MinimumLength", 0xFFFFFFFF, &AlarmSettings::minimumLength, 4000},
      {"AliveTime", 0, &AlarmSettings::aliveTime, 60},
      {"AliveTime", 100000, &AlarmSettings::aliveTime, 6000},
  };
  for (const Case& c : cases) {
    // Values planted by earlier cases stay in the section; each load checks only its own field.
    Section().SetDword(c.name, c.stored);
    AlarmSettings loaded;
    ASSERT_TRUE(LoadAlarmSettings(loaded));
    EXPECT_EQ(loaded.*c.field, c.loaded) << c.name << " " << c.stored;
  }

  // Over-long texts are cut (never in the middle of a character); a wrong type is ignored.
  Section().SetString("KorvanURL", std::string(600, 'k'));
  Section().SetString("PROXYServer", std::string(98, 'p') + "\xC3\xA9");
  Section().SetDword("RelativURL", 5);
  AlarmSettings loaded;
  ASSERT_TRUE(LoadAlarmSettings(loaded));
  // 600 characters are cut to 511.
  EXPECT_EQ(loaded.korvanUrl, std::string(511, 'k'));
  // The two trailing bytes are dropped together, leaving the 98 'p's.
  EXPECT_EQ(loaded.proxyServer, std::string(98, 'p'));
  // A DWORD stored under a text name is ignored, so the default remains.
  EXPECT_EQ(loaded.relativUrl, "index.html");
}

// The section is one read of its file to load and one rewrite to save (19 reads and up to 19
// rewrites, one a value, when each value went on its own).
TEST_F(AlarmSettingsTest, LoadReadsTheFileOnceAndSaveRewritesItOnce) {
  AlarmSettings settings;
  // A first save makes the file exist before counting starts.
  ASSERT_TRUE(SaveAlarmSettings(settings));
  settings.downTime = 60;
  settings.proxyServer = "proxy.lan";

  const auto before = CSettingsStore::Counts();
  ASSERT_TRUE(SaveAlarmSettings(settings));
  const auto saved = CSettingsStore::Counts();
  AlarmSettings loaded;
  ASSERT_TRUE(LoadAlarmSettings(loaded));
  const auto after = CSettingsStore::Counts();
  EXPECT_EQ(loaded, settings);
  // Saving parses once and rewrites once; loading parses once and rewrites nothing.
  EXPECT_EQ(saved.parses - before.parses, 1u);
  EXPECT_EQ(saved.rewrites - before.rewrites, 1u);
  EXPECT_EQ(after.parses - saved.parses, 1u);
  EXPECT_EQ(after.rewrites - saved.rewrites, 0u);
}

}  // namespace
}  // namespace korvan
