/*
 * Tests ExportSettings and ImportSettings against a store kept as one text file per application
 * key, in a temporary directory named by an environment variable. Export returns a stored key in
 * the registry text form, exactly matching the stored file. Import merges text into the stored
 * keys, creating, overwriting and deleting values and keys, and reports counts in
 * SettingsTextChanges. A refused line, a foreign or too deep key, an over-size value or an
 * unreadable stored file makes the import write nothing, and the stored files stay as they were.
 */
#include "settings/settings_transfer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_key.h"
#include "settings/settings_section.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

using namespace std::string_literals;

constexpr const char* kRoot = "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0";

// Stored and Exists look at the file kept for one application key, named after that key inside the
// temporary directory.
class SettingsTransferTest : public testing::Test {
 protected:
  std::string Stored(const char* appKey) const { return test::ReadTextFile(dir_.File(appKey)); }
  bool Exists(const char* appKey) const { return std::filesystem::exists(dir_.File(appKey)); }

  test::CTempEnvDir dir_{"KORVAN_SETTINGS_DIR"};
};

TEST_F(SettingsTransferTest, ExportOfAKeyNotStoredYetShowsItsHeaderAndCreatesNothing) {
  std::string error;
  EXPECT_EQ(ExportSettings("Tessaro 3.0 CAM2", &error),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2]\n");
  // Exporting a key that is not stored builds its text without touching the disk, so the directory
  // stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(SettingsTransferTest, ExportedTextImportsBackToTheSameSettings) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0", "Alarm"), kSettingsOk);
  ASSERT_EQ(key.SetString("SMTPSubject", "line\r\nwith \"quotes\" \\ \x01"s), kSettingsOk);
  ASSERT_EQ(key.SetDword("AlarmType", 0xFFFFFFFF), kSettingsOk);
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0", "Empty"), kSettingsOk);
  const std::string exported = ExportSettings("Tessaro 3.0");
  // The exported text equals the stored file, so the store keeps its keys in this same text form.
  EXPECT_EQ(exported, Stored("Tessaro 3.0"));

  CSettingsKey vendor;
  ASSERT_EQ(vendor.Open(CSettingsKey::CurrentUser(), "Software\\Quendra"), kSettingsOk);
  // Deletes the whole application key from the vendor key above it, so the import starts from
  // nothing.
  ASSERT_EQ(vendor.DeleteTree("Tessaro 3.0"), kSettingsOk);
  std::string error;
  ASSERT_TRUE(ImportSettings(exported, "Tessaro 3.0", error)) << error;
  EXPECT_EQ(ExportSettings("Tessaro 3.0"), exported);
}

TEST_F(SettingsTransferTest, ImportMergesIntoWhatIsStored) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0", "Alarm"), kSettingsOk);
  ASSERT_EQ(key.SetDword("Kept", 1), kSettingsOk);
  ASSERT_EQ(key.SetDword("Overwritten", 1), kSettingsOk);
  ASSERT_EQ(key.SetDword("Deleted", 1), kSettingsOk);
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0", "Gone\\Child"), kSettingsOk);

  // kRoot + 1 skips the opening bracket so the deletion header reads [-HKEY... The expected counts
  // follow from the text: Overwritten and Fresh are two values set, Deleted is one value removed,
  // and Gone, with its Child, is one key deleted.
  const std::string text = "REGEDIT4\n"s + kRoot + "\\Alarm]\n\"Overwritten\"=\"now text\"\n\"Deleted\"=-\n" +
                           kRoot + "\\New\\Key]\n\"Fresh\"=dword:0000000a\n" + "[-" + (kRoot + 1) + "\\Gone]\n";
  std::string error;
  SettingsTextChanges changes;
  ASSERT_TRUE(ImportSettings(text, "Tessaro 3.0", error, &changes)) << error;
  EXPECT_EQ(changes.valuesSet, 2u);
  EXPECT_EQ(changes.valuesDeleted, 1u);
  EXPECT_EQ(changes.keysDeleted, 1u);

  ASSERT_EQ(OpenSettingsSection(key, "Tessaro 3.0", "Alarm"), kSettingsOk);
  std::uint32_t number = 0;
  std::string value;
  // Kept was not named in the text and survives the merge; Overwritten has changed from a number
  // to a text.
  EXPECT_EQ(key.QueryDword("Kept", number), kSettingsOk);
  EXPECT_EQ(key.QueryString("Overwritten", value, 64), kSettingsOk);
  EXPECT_EQ(value, "now text");
  EXPECT_EQ(key.QueryDword("Deleted", number), kSettingsNotFound);
  ASSERT_EQ(OpenSettingsSection(key, "Tessaro 3.0", "New\\Key"), kSettingsOk);
  EXPECT_EQ(key.QueryDword("Fresh", number), kSettingsOk);
  EXPECT_EQ(number, 10u);
  EXPECT_EQ(OpenSettingsSection(key, "Tessaro 3.0", "Gone"), kSettingsNotFound);
}

class SettingsTransferRefusal : public SettingsTransferTest, public testing::WithParamInterface<const char*> {};

TEST_P(SettingsTransferRefusal, ForeignKeyRefusesTheWholeText) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0", "Alarm"), kSettingsOk);
  ASSERT_EQ(key.SetDword("AlarmType", 1), kSettingsOk);
  const std::string before = Stored("Tessaro 3.0");

  // Valid lines for the own key come first: they must not be written either.
  const std::string text = "REGEDIT4\n"s + kRoot + "\\Alarm]\n\"AlarmType\"=dword:00000009\n" + kRoot +
                           "\\Fresh]\n" + GetParam() + "\n\"X\"=dword:00000001\n";
  std::string error;
  EXPECT_FALSE(ImportSettings(text, "Tessaro 3.0", error));
  EXPECT_NE(error.find("line 5:"), std::string::npos) << error;
  EXPECT_EQ(Stored("Tessaro 3.0"), before);
  // No file appears for the foreign key either.
  EXPECT_FALSE(Exists("Tessaro 3.0 CAM1"));
}

// A suffixed, sibling, vendor-level or other-hive key, an empty name from a doubled backslash, and
// an unsupported value type each refuse the whole text.
INSTANTIATE_TEST_SUITE_P(
    Headers, SettingsTransferRefusal,
    testing::Values("[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1\\Alarm]",
                    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]",
                    "[-HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]",
                    "[HKEY_CURRENT_USER\\Software\\Quendra\\Other]",
                    "[HKEY_CURRENT_USER\\Software\\Quendra]",
                    "[HKEY_LOCAL_MACHINE\\Software\\Quendra\\Tessaro 3.0]",
                    "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Bad\\\\Name]",
                    "\"NoHeaderForm\"=hex:00"));

TEST_F(SettingsTransferTest, RefusalOnAnEmptyStoreCreatesNothing) {
  std::string error;
  EXPECT_FALSE(ImportSettings("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]\n",
                              "Tessaro 3.0", error));
  // The error names the foreign key, and the store directory stays empty.
  EXPECT_NE(error.find("Tessaro 3.0 CAM1"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(SettingsTransferTest, ImportIntoACameraKeyAndRefusalOfAnUnreadableStoredKey) {
  std::string error;
  ASSERT_TRUE(ImportSettings("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2\\Capture]\n"
                             "\"DeviceType\"=dword:00000005\n",
                             "Tessaro 3.0 CAM2", error))
      << error;
  // An import into the camera key writes only that key's file.
  EXPECT_FALSE(Exists("Tessaro 3.0"));

  const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"A\"=?\n";
  ASSERT_TRUE(test::WriteTextFile(dir_.File("Tessaro 3.0"), broken));
  EXPECT_FALSE(ImportSettings("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n", "Tessaro 3.0", error));
  // The stored file's path comes before the line number, which sets this error apart from errors
  // in the imported text.
  EXPECT_NE(error.find(dir_.File("Tessaro 3.0") + ": line 3:"), std::string::npos) << error;
  EXPECT_EQ(Stored("Tessaro 3.0"), broken);
  // Exporting the unreadable key returns an empty text and fills the error.
  EXPECT_EQ(ExportSettings("Tessaro 3.0", &error), "");
  EXPECT_NE(error.find("line 3:"), std::string::npos) << error;
  // An application key with a parent-directory part is refused.
  EXPECT_FALSE(ImportSettings("REGEDIT4\n", "../escape", error));
}

// A key as deep as `levels` below the camera key, as a hostile import would bring it.
std::string DeepKeyText(std::size_t levels) {
  // Each appended \a adds one level below the camera key.
  std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM0";
  for (std::size_t i = 0; i < levels; ++i) text += "\\a";
  return text + "]\n\"V\"=dword:00000001\n";
}

TEST_F(SettingsTransferTest, DeepKeysAreRefusedWithTheLineAndTheStoreIsUnchanged) {
  std::string error;
  // 32 levels is the deepest accepted, and its stored file is the reference for the refused cases.
  ASSERT_TRUE(ImportSettings(DeepKeyText(32), "Tessaro 3.0 CAM0", error)) << error;
  const std::string stored = Stored("Tessaro 3.0 CAM0");
  // 400,000 levels: one key per level made the store recurse once per level before.
  for (const std::size_t levels : {33u, 10'000u, 400'000u}) {
    error.clear();
    // 33 levels and 400,000 levels are refused with the same message, and the stored file stays
    // unchanged.
    EXPECT_FALSE(ImportSettings(DeepKeyText(levels), "Tessaro 3.0 CAM0", error)) << levels;
    EXPECT_EQ(error, "line 2: key is more than 32 levels below HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM0");
    EXPECT_EQ(Stored("Tessaro 3.0 CAM0"), stored);
  }
}

TEST_F(SettingsTransferTest, OverSizeImportsAndTextsAreRefused) {
  const std::string head = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n";
  std::string error;
  // One byte over kMaxTextValueLength, which the message gives as 1048576 bytes, refuses the
  // import; a value of exactly that length is stored.
  EXPECT_FALSE(ImportSettings(head + "\"T\"=\"" + std::string(kMaxTextValueLength + 1, 't') + "\"\n", "Tessaro 3.0", error));
  EXPECT_EQ(error, "line 3: text value longer than 1048576 bytes");
  EXPECT_TRUE(ImportSettings(head + "\"T\"=\"" + std::string(kMaxTextValueLength, 't') + "\"\n", "Tessaro 3.0", error)) << error;
  const std::string stored = Stored("Tessaro 3.0");

  // The text alone exceeds kMaxSettingsFileSize, so it is refused with no line number.
  std::string huge = head + ";" + std::string(kMaxSettingsFileSize, ' ') + "\n";
  EXPECT_FALSE(ImportSettings(huge, "Tessaro 3.0", error));
  EXPECT_EQ(error, "larger than 16 MiB");
  // Texts each within their limit that together with what is stored would make a file too large
  // to be read back.
  std::string many = head;
  // Fifteen values of 1 MiB make a text of just over 15 MiB. With the 1 MiB value T already
  // stored, plus names, quotes and headers, the merged file would pass 16 MiB.
  for (int i = 0; i < 15; ++i) many += "\"M" + std::to_string(i) + "\"=\"" + std::string(kMaxTextValueLength, 'm') + "\"\n";
  EXPECT_FALSE(ImportSettings(many, "Tessaro 3.0", error));
  EXPECT_NE(error.find("the settings would be larger than 16 MiB"), std::string::npos) << error;
  EXPECT_EQ(Stored("Tessaro 3.0"), stored);
}

}  // namespace
}  // namespace korvan
