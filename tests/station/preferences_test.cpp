/*
 * Tests loading and saving Preferences in the settings store: defaults when the section is
 * missing, a full round trip, clamping of out-of-range stored values, and the maker address with
 * its fallback. Store and StoreText write single values straight into the preferences section,
 * bypassing SavePreferences, to set up stored data that the dialog could not produce. Each test
 * works in its own temporary settings directory.
 */
#include "station/preferences.h"

#include <gtest/gtest.h>

#include <string>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  static void Store(const char* name, std::uint32_t value) {
    CSettingsKey key;
    // Creates the preferences section under the application title if needed, then writes one
    // value.
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, kPreferencesSection), kSettingsOk);
    ASSERT_EQ(key.SetDword(name, value), kSettingsOk);
  }
  static void StoreText(const char* name, const std::string& text) {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, kPreferencesSection), kSettingsOk);
    ASSERT_EQ(key.SetString(name, text), kSettingsOk);
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
};

TEST_F(PreferencesTest, MissingSectionKeepsDefaultsAndCreatesNothing) {
  Preferences prefs;
  LoadPreferences(prefs);
  EXPECT_EQ(prefs, Preferences{});
  EXPECT_TRUE(prefs.autoStart);
  EXPECT_TRUE(prefs.autoLive);
  EXPECT_TRUE(prefs.webServer);
  EXPECT_TRUE(prefs.networkControl);
  EXPECT_FALSE(prefs.polling);
  EXPECT_EQ(prefs.pollingPort, 2999u);
  CSettingsKey key;
  // Loading must not create the section it did not find.
  EXPECT_NE(OpenSettingsSection(key, App().appTitle, kPreferencesSection), kSettingsOk);
  // With nothing stored, the built-in maker address is used.
  EXPECT_EQ(LoadMakerUrl(), "https://korvan.example/");
}

TEST_F(PreferencesTest, SavedValuesComeBack) {
  Preferences prefs;
  // Every field differs from its default, and the name holds quotes, so the round trip covers each
  // value and how text is stored.
  prefs.autoStart = false;
  prefs.autoLive = false;
  prefs.autoHide = true;
  prefs.autoAlarming = true;
  prefs.webServer = false;
  prefs.polling = true;
  // Port 0 is the lowest value the dialog's port box allows.
  prefs.pollingPort = 0;
  prefs.networkControl = false;
  prefs.shellSecurity = true;
  prefs.networkSecurity = true;
  prefs.restartComputer = true;
  prefs.pcName = "Gate \"north\"";
  for (int i = 0; i < 150; ++i) prefs.pcDescription += "\xC3\xA9";  // 150 characters, 300 bytes
  ASSERT_TRUE(SavePreferences(prefs));
  Preferences loaded;
  LoadPreferences(loaded);
  EXPECT_EQ(loaded, prefs);
}

TEST_F(PreferencesTest, StoredValuesOutsideTheDialogRangesAreClamped) {
  Store("PollingPort", 65535);
  StoreText("PCName", std::string(170, 'n'));
  StoreText("PCDescription", std::string(2000, 'd'));  // beyond any buffer: missing
  Store("AutoStart", 7);
  Preferences prefs;
  prefs.pcDescription = "kept";
  LoadPreferences(prefs);
  // 65535 is brought down to the dialog's maximum of 32768.
  EXPECT_EQ(prefs.pollingPort, 32768u);
  EXPECT_EQ(prefs.pcName, std::string(150, 'n'));
  EXPECT_EQ(prefs.pcDescription, "kept");
  // A stored 7 reads as true, so any nonzero dword counts as set.
  EXPECT_TRUE(prefs.autoStart);

  // Values past the limits are saved anyway, but come back within range: a name of 151 characters
  // returns as 150, port 40000 as 32768.
  Preferences tooLong;
  tooLong.pcName = std::string(151, 'x');
  tooLong.pollingPort = 40000;
  ASSERT_TRUE(SavePreferences(tooLong));
  Preferences loaded;
  LoadPreferences(loaded);
  EXPECT_EQ(loaded.pcName.size(), 150u);
  EXPECT_EQ(loaded.pollingPort, 32768u);
}

TEST_F(PreferencesTest, MakerAddressComesFromItsSetting) {
  // An empty stored address falls back to the built-in one; any other stored text is used as it
  // is.
  StoreText(kMakerUrlValue, "");
  EXPECT_EQ(LoadMakerUrl(), "https://korvan.example/");
  StoreText(kMakerUrlValue, "https://example.org/station");
  EXPECT_EQ(LoadMakerUrl(), "https://example.org/station");
}

}  // namespace
}  // namespace korvan
