/*
 * Checks that file picture settings are saved under fixed value names in the "Capture" settings
 * section, and that loading keeps the defaults wherever a value is missing, of the wrong type or
 * out of range. Section() opens the section on first use, so tests can write raw values that the
 * loader then reads.
 */
#include "capture/file_image_settings.h"

#include <gtest/gtest.h>

#include "settings/settings_section.h"
#include "capture/capture_test_env.h"

namespace korvan {
namespace {

class FileImageSettingsTest : public ::testing::Test {
 protected:
  CSettingsKey& Section() {
    // Creates the section only once; later calls reuse the open key.
    if (!key_.IsOpen()) CreateSettingsSection(key_, App().appTitle, "Capture");
    return key_;
  }

  test::CCaptureTestEnv env_;
  CSettingsKey key_;
};

// Besides the round trip, each raw value is checked by name; kAtTimes is stored as FILEType 1.
TEST_F(FileImageSettingsTest, SavedValuesComeBackUnderTheirNames) {
  FileImageSettings saved;
  saved.fileName = "/srv/camera/front door.jpg";
  saved.deleteAfterLoad = false;
  saved.refreshMs = 1500;
  saved.refreshType = FileRefreshType::kAtTimes;
  saved.sizeX = 640;
  saved.sizeY = 480;
  ASSERT_TRUE(SaveFileImageSettings(saved));

  FileImageSettings loaded;
  ASSERT_TRUE(LoadFileImageSettings(loaded));
  EXPECT_EQ(loaded, saved);

  std::string name;
  std::uint32_t value = 0;
  EXPECT_EQ(Section().QueryString("FILEImage", name, 1024), kSettingsOk);
  EXPECT_EQ(name, saved.fileName);
  const std::pair<const char*, std::uint32_t> dwords[] = {
      {"FILEDelFile", 0}, {"FILERefresh", 1500}, {"FILEType", 1},
      {"FILESizeX", 640}, {"FILESizeY", 480}};
  for (const auto& [valueName, expected] : dwords) {
    EXPECT_EQ(Section().QueryDword(valueName, value), kSettingsOk) << valueName;
    EXPECT_EQ(value, expected) << valueName;
  }
}

// The same struct is loaded again after each round of bad values, and it must stay equal to the
// defaults. This covers a DWORD where a string belongs, a refresh type of 7, sizes of 0, 100000
// and 0xFFFFFFFF, and a name one character over kMaxPictureFileName.
TEST_F(FileImageSettingsTest, MissingOrUnusableValuesKeepTheDefaults) {
  FileImageSettings loaded;
  ASSERT_TRUE(LoadFileImageSettings(loaded));
  EXPECT_EQ(loaded, FileImageSettings{});

  Section().SetDword("FILEImage", 5);  // wrong type
  Section().SetDword("FILEType", 7);
  Section().SetDword("FILESizeX", 0);
  Section().SetDword("FILESizeY", 100000);
  ASSERT_TRUE(LoadFileImageSettings(loaded));
  EXPECT_EQ(loaded, FileImageSettings{});

  Section().SetString("FILEImage", std::string(kMaxPictureFileName + 1, 'a'));
  Section().SetDword("FILESizeX", 0xFFFFFFFFu);  // -1
  Section().SetDword("FILESizeY", 240);
  ASSERT_TRUE(LoadFileImageSettings(loaded));
  EXPECT_EQ(loaded, FileImageSettings{});

  // A name of exactly kMaxPictureFileName characters and an odd width of 101 are both accepted.
  Section().SetString("FILEImage", std::string(kMaxPictureFileName, 'a'));
  Section().SetDword("FILESizeX", 101);
  ASSERT_TRUE(LoadFileImageSettings(loaded));
  EXPECT_EQ(loaded.fileName.size(), kMaxPictureFileName);
  EXPECT_EQ(loaded.sizeX, 101);
}

}  // namespace
}  // namespace korvan
