/*
 * Checks loading and saving the archive switches through the settings store. The settings
 * directory is redirected by an environment variable, and the station directory and camera are
 * fixed for each test. The tests cover a fresh store, each flag on its own, and the keep-free
 * share with its allowed range.
 */
#include "archive/archive_switches.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

class ArchiveSwitchesTest : public ::testing::Test {
 protected:
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CScopedStation station_{"/srv/korvan/", 1};
};

TEST_F(ArchiveSwitchesTest, AFreshStoreRecordsNothingAndTheLoadAddsNoValue) {
  ArchiveSwitches switches;
  LoadArchiveSwitches(switches);  // may find no section at all: the defaults stand
  EXPECT_EQ(switches, ArchiveSwitches{});
  EXPECT_FALSE(switches.aviEnable);
  EXPECT_FALSE(switches.jpgEnable);
  EXPECT_FALSE(switches.remoteEnable);

  // After the load, every value name is still absent from the section, so loading writes no
  // defaults back into the store.
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Archive"), kSettingsOk);
  for (const char* name : {"AVIEnable", "JPGEnable", "RemoteEnable"}) {
    std::uint32_t value = 7;
    EXPECT_NE(key.QueryDword(name, value), kSettingsOk) << name;
  }
}

TEST_F(ArchiveSwitchesTest, EachSwitchComesBackAsSaved) {
  // Each case turns on exactly one switch, so two switches swapped or sharing a value would show.
  // loaded starts all true, so a field the load leaves alone fails the comparison.
  for (const ArchiveSwitches saved : {ArchiveSwitches{true, false, false}, ArchiveSwitches{false, true, false},
                                      ArchiveSwitches{false, false, true}}) {
    ASSERT_TRUE(SaveArchiveSwitches(saved));
    ArchiveSwitches loaded{true, true, true};
    ASSERT_TRUE(LoadArchiveSwitches(loaded));
    EXPECT_EQ(loaded, saved);
  }
}

TEST_F(ArchiveSwitchesTest, KeepFreeShareDefaultsToFivePercentAndKeepsItsRange) {
  EXPECT_EQ(ArchiveSwitches{}.keepFreePercent, 5u);
  ArchiveSwitches saved;
  saved.keepFreePercent = 12;
  ASSERT_TRUE(SaveArchiveSwitches(saved));
  ArchiveSwitches loaded;
  ASSERT_TRUE(LoadArchiveSwitches(loaded));
  EXPECT_EQ(loaded.keepFreePercent, 12u);

  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Archive"), kSettingsOk);
  // 80 is written straight to the store, bypassing SaveArchiveSwitches, to see how the load treats
  // an out-of-range share.
  ASSERT_EQ(key.SetDword("KeepFreePercent", 80), kSettingsOk);
  ASSERT_TRUE(LoadArchiveSwitches(loaded));
  EXPECT_EQ(loaded.keepFreePercent, 12u) << "a share beyond 50% keeps the one in use";
}

}  // namespace
}  // namespace korvan
