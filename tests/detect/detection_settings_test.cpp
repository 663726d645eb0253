/*
 * Tests how the four detection windows are saved and loaded. Each test uses its own settings store
 * through KORVAN_SETTINGS_DIR. The text forms are checked directly: comma lists of flags and
 * sensitivities, and fixed-width time lists. Other tests cover how a schedule picks a profile when
 * stored indexes fall outside the profile list. The last test covers start-up loading, which
 * combines translated built-in names, a per-camera profile file and the detection section.
 */
#include "detect/detection_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "support/text_table.h"
#include "tests/common/temp_dir.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Tessaro 3.0 CAM2";

// A default-built CProfileSchedule supplies the windows that every test starts from.
DetectionWindows Defaults() { return CProfileSchedule().windows; }

class DetectionSettingsTest : public ::testing::Test {
 protected:
  // An ASSERT in this void helper returns only from the helper; the failure is still recorded for
  // the test.
  void Store(const char* name, const std::string& text) {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, kTitle, kDetectionSection), kSettingsOk);
    ASSERT_EQ(SaveString(key, name, text), kSettingsOk);
  }
  std::string Stored(const char* name) {
    CSettingsKey key;
    // "<missing>" tells an absent section apart from an empty value; up to 1000 characters are
    // read.
    std::string text = "<missing>";
    if (OpenSettingsSection(key, kTitle, kDetectionSection) == kSettingsOk) LoadString(key, name, text, 1000);
    return text;
  }

  // Each test gets an empty store, and the variable is restored when the fixture is destroyed.
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
};

TEST_F(DetectionSettingsTest, DefaultsAreStoredInTheDocumentedForm) {
  ASSERT_EQ(SaveDetectionWindows(Defaults(), kTitle), kSettingsOk);
  // Each list holds one entry per window, each entry followed by a comma.
  EXPECT_EQ(Stored("Enabled"), "1,0,0,0,");
  EXPECT_EQ(Stored("Sensitivity"), "2,2,2,2,");
  EXPECT_EQ(Stored("StartTimes"), "00:00,06:00,06:00,06:00,");
  EXPECT_EQ(Stored("StopTimes"), "23:59,18:00,18:00,18:00,");
}

TEST_F(DetectionSettingsTest, SavedWindowsLoadBackUnchanged) {
  DetectionWindows windows = Defaults();
  windows[0] = DetectionWindow{false, 0, {7, 5}, {8, 9}};
  windows[2] = DetectionWindow{true, 17, {0, 0}, {23, 59}};
  // This window starts later in the day than it stops.
  windows[3] = DetectionWindow{true, 4, {22, 0}, {6, 0}};  // never applies, but is kept as set
  ASSERT_EQ(SaveDetectionWindows(windows, kTitle), kSettingsOk);

  DetectionWindows loaded = Defaults();
  LoadDetectionWindows(loaded, kTitle);
  for (int i = 0; i < kDetectionWindowCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(loaded[i].enabled, windows[i].enabled);
    EXPECT_EQ(loaded[i].profileIndex, windows[i].profileIndex);
    EXPECT_EQ(loaded[i].start, windows[i].start);
    EXPECT_EQ(loaded[i].stop, windows[i].stop);
  }
}

TEST_F(DetectionSettingsTest, MissingSectionOrValuesKeepTheDefaults) {
  DetectionWindows windows = Defaults();
  // With nothing stored, loading leaves every window as it was.
  LoadDetectionWindows(windows, kTitle);
  EXPECT_EQ(FormatEnabled(windows), "1,0,0,0,");

  // Only two sensitivities are stored, so windows 2 and 3 keep their value 2.
  Store("Sensitivity", "4,3,");
  LoadDetectionWindows(windows, kTitle);
  EXPECT_EQ(FormatSensitivity(windows), "4,3,2,2,");
  EXPECT_EQ(FormatEnabled(windows), "1,0,0,0,");
  EXPECT_EQ(FormatStartTimes(windows), "00:00,06:00,06:00,06:00,");
}

TEST_F(DetectionSettingsTest, ValueTooLongForItsBufferCountsAsMissing) {
  // 8 + 150 = 158 characters; the whole value is dropped, not only its first four fields.
  Store("Enabled", "0,1,1,1," + std::string(150, ' '));
  DetectionWindows windows = Defaults();
  LoadDetectionWindows(windows, kTitle);
  EXPECT_EQ(FormatEnabled(windows), "1,0,0,0,");
}

TEST(DetectionTextTest, NumberListsApplyTheFieldsThatRead) {
  struct Case {
    const char* text;
    const char* enabled;
    const char* sensitivity;
  };
  // Reading stops at the first field that is not a number followed by a comma. For example,
  // "0;1,1,1," sets only window 0 to 0. Enabled is stored as 1 for any nonzero value, so 7, 150
  // and -1 all read as enabled.
  const Case cases[] = {
      {"1,1,0,1,", "1,1,0,1,", "1,1,0,1,"},
      {"0,1", "0,1,0,0,", "0,1,2,2,"},  // a short list sets the first windows only
      {"0;1,1,1,", "0,0,0,0,", "0,2,2,2,"},
      {"x,1,1,1,", "1,0,0,0,", "2,2,2,2,"},
      {"", "1,0,0,0,", "2,2,2,2,"},
      {"7,150,-1,99999999999,", "1,1,1,0,", "7,150,-1,2,"},  // overflow stops the reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DetectionWindows windows = Defaults();
    ParseEnabled(c.text, windows);
    EXPECT_EQ(FormatEnabled(windows), c.enabled);
    windows = Defaults();
    ParseSensitivity(c.text, windows);
    EXPECT_EQ(FormatSensitivity(windows), c.sensitivity);
  }
}

TEST(DetectionTextTest, TimesAreReadAtFixedOffsetsAndInvalidOnesIgnored) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Each time sits at a fixed 6-character offset (hh:mm plus one separator). An out-of-range or
  // malformed time leaves that window's default, such as 06:00 for windows 1 to 3.
  const Case cases[] = {
      {"01:02,03:04,05:06,07:08,", "01:02,03:04,05:06,07:08,"},
      {"01:02;03:04;05:06;07:08", "01:02,03:04,05:06,07:08,"},  // separators are not read
      {"01:02,03:04", "01:02,03:04,06:00,06:00,"},
      {"24:00,12:60,-1:00,7:300,", "00:00,06:00,06:00,06:00,"},
      {"23:59,99:99,1a:00,12:30,", "23:59,06:00,06:00,12:30,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DetectionWindows windows = Defaults();
    ParseStartTimes(c.text, windows);
    EXPECT_EQ(FormatStartTimes(windows), c.expected);
  }
}

// Sensitivities 9, 150 and -3 fall outside the six-entry list and select profile 0; 4 is valid and
// selects the fifth built-in.
TEST_F(DetectionSettingsTest, OutOfRangeIndexesSelectTheFirstProfileAndNeverReadOutsideTheList) {
  CManualClock clock;
  CProfileSchedule schedule(clock);
  Store("Enabled", "1,1,1,1,");
  Store("Sensitivity", "9,150,-3,4,");
  Store("StartTimes", "00:00,06:00,12:00,18:00,");
  Store("StopTimes", "05:59,11:59,17:59,23:59,");
  LoadDetectionWindows(schedule.windows, kTitle);
  schedule.Profiles().push_back(SensitivityProfile{});  // six profiles

  const char* expected[] = {"level 1 (Extrem lighting cond)", "level 1 (Extrem lighting cond)",
                            "level 1 (Extrem lighting cond)", "level 5 (Dark)"};
  for (int window = 0; window < kDetectionWindowCount; ++window) {
    SCOPED_TRACE(window);
    // Hours 0, 6, 12 and 18 at minute 1 each fall inside exactly one stored window, namely the
    // window with the same number.
    clock.SetLocal({2024, 6, 3}, window * 6, 1);
    const SensitivityProfile* profile = schedule.Select(true);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->name, expected[window]);
  }
}

TEST_F(DetectionSettingsTest, StartUpLoadingReadsTranslatedBuiltInsTheProfileFileAndTheSection) {
  test::CTempDir stationDir;
  CKorvanApp app;
  app.appTitle = kTitle;
  app.cameraIndex = 2;
  app.appDir = stationDir.Path() + "/";
  {
    std::ofstream table(stationDir.File("titles.txt"), std::ios::binary);
    // Only the level 3 built-in gets a translation. The key is "Motion Sensitivity Settings-" plus
    // its name, so index 2 is renamed while index 1 keeps its English name.
    table << CTextTable::EncodeRecord("Motion Sensitivity Settings-level 3 (Daylight)", "Tageslicht");
  }
  app.textTable = std::make_unique<CTextTable>(stationDir.File("titles.txt"));
  ASSERT_TRUE(app.textTable->Load());

  SensitivityProfile user;
  user.name = "Garage";
  user.learning = 40;
  // The profile file name takes the camera index, here 2.
  ASSERT_EQ(ProfileFilePath(app.appDir, app.cameraIndex), app.appDir + "custom_CAM2.mdp");
  ASSERT_TRUE(WriteProfileFile(ProfileFilePath(app.appDir, app.cameraIndex), {user}));
  // Index 5 is the first entry after the built-ins, which is the file's "Garage" profile.
  Store("Sensitivity", "5,2,2,2,");

  CManualClock clock;
  // Noon lies within window 0's default span of 00:00 to 23:59, so Select uses that window's index
  // 5.
  clock.SetLocal({2024, 6, 3}, 12, 0);
  CProfileSchedule schedule(clock);
  const ProfileFileReadResult read = LoadProfileSchedule(schedule, app);
  EXPECT_TRUE(read.opened);
  EXPECT_EQ(read.loaded, 1);
  ASSERT_EQ(schedule.Profiles().size(), 6u);
  EXPECT_EQ(schedule.Profiles()[2].name, "Tageslicht");
  EXPECT_EQ(schedule.Profiles()[1].name, "level 2 (Strong lighting cond)");
  EXPECT_EQ(schedule.windows[0].profileIndex, 5);
  const SensitivityProfile* selected = schedule.Select(true);
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->name, "Garage");
  EXPECT_EQ(selected->learning, 40);
}

}  // namespace
}  // namespace korvan
