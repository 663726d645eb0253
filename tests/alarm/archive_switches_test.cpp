/*
 * Tests that the three archive switches default to off, that loading from a fresh settings store
 * keeps those defaults and writes no values, and that each switch is saved and loaded back on its
 * own. The fixture points the settings directory at a temporary place and sets a scoped station,
 * so each test starts with an empty store.
 */
#include "alarm/archive_switches.h"

#include <gtest/gtest.h>

#include "alarm/archive_test_support.h"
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

  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Archive"), kSettingsOk);
  for (const char* name : {"AVIEnable", "JPGEnable", "RemoteEnable"}) {
    std::uint32_t value = 7;
    EXPECT_NE(key.QueryDword(name, value), kSettingsOk) << name;
  }
}

TEST_F(ArchiveSwitchesTest, EachSwitchComesBackAsSaved) {
  for (const ArchiveSwitches saved : {ArchiveSwitches{true, false, false}, ArchiveSwitches{false, true, false},
                                      ArchiveSwitches{false, false, true}}) {
    ASSERT_TRUE(SaveArchiveSwitches(saved));
    // Loading into an all-true struct shows that the false values are really read back and are not
    // just left over from the start.
    ArchiveSwitches loaded{true, true, true};
    ASSERT_TRUE(LoadArchiveSwitches(loaded));
    EXPECT_EQ(loaded, saved);
  }
}

}  // namespace
}  // namespace korvan
