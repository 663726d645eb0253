/*
 * Tests CSettingsKey, a key tree below CurrentUser() whose first levels, "Software" and one vendor
 * key, are fixed and hold no values. Each application key below the vendor key is kept in its own
 * text file in the directory named by KORVAN_SETTINGS_DIR. That file holds a REGEDIT4 header and
 * one bracketed section per key. Keys are created and opened by backslash paths relative to a
 * parent key and matched without regard to case. Values are typed DWORD or text. The Load/Save
 * section helpers open "<title>\<section>" below the vendor key. Each test gets a fresh settings
 * directory from the fixture.
 */
#include "settings/settings_key.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/settings_section.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

using namespace std::string_literals;

// The fixture's dir_ points KORVAN_SETTINGS_DIR at an empty directory, so no test sees another's
// files.
class SettingsKeyTest : public testing::Test {
 protected:
  // Takes `path` below HKEY_CURRENT_USER, creating it.
  static void CreateKey(CSettingsKey& key, std::string_view path) {
    // A failed ASSERT here only leaves this helper, so the calling test goes on with a key that
    // may be closed.
    ASSERT_EQ(key.Create(CSettingsKey::CurrentUser(), path), kSettingsOk) << path;
  }
  // Reads the file that stores application key `appKey` in full.
  std::string StoredText(std::string_view appKey) const { return test::ReadTextFile(dir_.File(appKey)); }

  test::CTempEnvDir dir_{"KORVAN_SETTINGS_DIR"};
};

TEST_F(SettingsKeyTest, CreateMakesEveryLevelAndKeepsEmptyKeys) {
  CSettingsKey software, vendor, app, alarm;
  ASSERT_EQ(software.Create(CSettingsKey::CurrentUser(), "Software"), kSettingsOk);
  ASSERT_EQ(vendor.Create(software, "Quendra"), kSettingsOk);
  // Fixed levels exist without any file. The file appears only once an application key is created.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Tessaro 3.0"))) << "fixed levels are no files";
  ASSERT_EQ(app.Create(vendor, "Tessaro 3.0"), kSettingsOk);
  // One Create call makes all three missing levels.
  ASSERT_EQ(alarm.Create(app, "Alarm\\Empty\\Deeper"), kSettingsOk);

  // Intermediate keys with no values are still written as sections, each after a blank line, so
  // empty keys survive.
  EXPECT_EQ(StoredText("Tessaro 3.0"),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm\\Empty]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm\\Empty\\Deeper]\n");
  CSettingsKey again;
  // The path may start from any open key, and case differs here in both parts.
  EXPECT_EQ(again.Open(app, "alarm\\EMPTY"), kSettingsOk) << "names ignore case";
  EXPECT_EQ(again.Open(CSettingsKey::CurrentUser(), "software\\quendra\\TESSARO 3.0\\Alarm\\Empty\\Deeper"), kSettingsOk);
  // Opening relative to itself with an empty name is allowed even when the parent is the same
  // object.
  EXPECT_EQ(again.Open(again, ""), kSettingsOk) << "the empty name is the key itself";
  EXPECT_TRUE(again.IsOpen());
}

TEST_F(SettingsKeyTest, OpenFindsOnlyExistingKeysAndCreatesNothing) {
  CSettingsKey key;
  // Fixed levels open successfully even though nothing has been written.
  EXPECT_EQ(key.Open(CSettingsKey::CurrentUser(), "Software\\Quendra"), kSettingsOk);
  EXPECT_EQ(key.Open(CSettingsKey::CurrentUser(), "Software\\Quendra\\Tessaro 3.0"), kSettingsNotFound);
  // A failed Open closes the object that was open before.
  EXPECT_FALSE(key.IsOpen()) << "a failed open leaves the key closed";
  EXPECT_EQ(OpenSettingsSection(key, "Tessaro 3.0", "Preferences"), kSettingsNotFound);
  EXPECT_EQ(key.Open(CSettingsKey::CurrentUser(), "Software\\Other"), kSettingsNotFound);
  // Only the one vendor key is writable, so any other name below "Software", or at the top, is
  // refused rather than created.
  EXPECT_EQ(key.Create(CSettingsKey::CurrentUser(), "Software\\Other"), kSettingsAccessDenied);
  EXPECT_EQ(key.Create(CSettingsKey::CurrentUser(), "Environment"), kSettingsAccessDenied);
  // None of the refused calls above may create a file.
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "/Tessaro 3.0"));

  CSettingsKey app;
  CreateKey(app, "Software\\Quendra\\Tessaro 3.0\\Alarm");
  // A failed Open of a missing child adds nothing to the stored file.
  EXPECT_EQ(key.Open(app, "Missing"), kSettingsNotFound);
  EXPECT_EQ(StoredText("Tessaro 3.0").find("Missing"), std::string::npos);
}

TEST_F(SettingsKeyTest, RefusesUnusableNames) {
  CSettingsKey key;
  CSettingsKey app;
  CreateKey(app, "Software\\Quendra\\Tessaro 3.0");
  // A doubled backslash makes an empty level name and is refused, as is a trailing backslash.
  EXPECT_EQ(key.Create(app, "A\\\\B"), kSettingsBadName);
  EXPECT_EQ(key.Create(app, "A\\"), kSettingsBadName);
  EXPECT_EQ(key.Create(app, "line\nbreak"), kSettingsBadName);
  // One level name may have at most 255 characters.
  EXPECT_EQ(key.Create(app, std::string(256, 'k')), kSettingsTooLong);
  EXPECT_EQ(key.Create(app, std::string(255, 'k')), kSettingsOk);
  // Application key names become file names, so '/' and a leading '.' are refused.
  EXPECT_EQ(key.Create(CSettingsKey::CurrentUser(), "Software\\Quendra\\a/b"), kSettingsBadName);
  EXPECT_EQ(key.Create(CSettingsKey::CurrentUser(), "Software\\Quendra\\.hidden"), kSettingsBadName);
  // Value names of 16384 characters are too long, and so is text over kMaxTextValueLength.
  EXPECT_EQ(app.SetDword(std::string(16384, 'v'), 1), kSettingsTooLong);
  EXPECT_EQ(app.SetString("Text", std::string(kMaxTextValueLength + 1, 't')), kSettingsTooLong);
  // No more levels below the application key than a stored file may hold.
  std::string deep = "a";
  // "a" plus 31 more levels gives 32 levels below the application key, which is the most allowed.
  for (int level = 1; level < 32; ++level) deep += "\\a";
  CSettingsKey deepest;
  EXPECT_EQ(deepest.Create(app, deep), kSettingsOk);
  // A 33rd level is refused whether it is reached by a longer path or by a short path from the
  // deepest key.
  EXPECT_EQ(key.Create(app, deep + "\\a"), kSettingsTooLong);
  EXPECT_EQ(key.Create(deepest, "a"), kSettingsTooLong);
  std::string hostile = "a";
  // A path of 400000 levels must give kSettingsTooLong as well.
  for (int level = 1; level < 400'000; ++level) hostile += "\\a";
  EXPECT_EQ(key.Create(app, hostile), kSettingsTooLong);
  CSettingsKey closed;
  std::uint32_t number = 0;
  // Every operation on a key never opened, including Close, reports kSettingsNotOpen.
  EXPECT_EQ(closed.QueryDword("X", number), kSettingsNotOpen);
  EXPECT_EQ(closed.SetDword("X", 1), kSettingsNotOpen);
  EXPECT_EQ(closed.Close(), kSettingsNotOpen);
}

TEST_F(SettingsKeyTest, ValuesKeepTheirTypeAndWrongTypeReadsAsMissing) {
  CSettingsKey key;
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\Alarm");
  ASSERT_EQ(key.SetDword("AlarmType", 30), kSettingsOk);
  ASSERT_EQ(key.SetString("SMTPSubject", "Alarm!"), kSettingsOk);
  // Four bytes of text stay text. The check below shows they never read back as a DWORD.
  ASSERT_EQ(key.SetString("FourBytes", "\x01\x02\x03\x04"), kSettingsOk);
  // The text contains a NUL, CR, LF, a quote and a backslash, and must come back byte for byte
  // through the file's escaping.
  ASSERT_EQ(key.SetString("Awkward", "a\0b\r\n\"\\"s), kSettingsOk);

  std::uint32_t number = 99;
  // Value names are matched without regard to case.
  EXPECT_EQ(key.QueryDword("alarmtype", number), kSettingsOk);
  EXPECT_EQ(number, 30u);
  std::string text = "unchanged";
  EXPECT_EQ(key.QueryString("Awkward", text, 64), kSettingsOk);
  EXPECT_EQ(text, "a\0b\r\n\"\\"s);

  // A text never reads as a number made of its bytes, nor a number as text.
  number = 99;
  text = "unchanged";
  char buffer[16] = "unchanged";
  // A type mismatch gives kSettingsWrongType, which is distinct from kSettingsNotFound.
  EXPECT_EQ(key.QueryDword("FourBytes", number), kSettingsWrongType);
  EXPECT_EQ(key.QueryDword("SMTPSubject", number), kSettingsWrongType);
  EXPECT_EQ(key.QueryString("AlarmType", text, 64), kSettingsWrongType);
  EXPECT_EQ(key.QueryString("AlarmType", buffer, sizeof buffer), kSettingsWrongType);
  EXPECT_EQ(key.QueryDword("Missing", number), kSettingsNotFound);
  EXPECT_EQ(key.QueryString("Missing", text, 64), kSettingsNotFound);
  // Failed queries leave the output variables untouched.
  EXPECT_EQ(number, 99u);
  EXPECT_EQ(text, "unchanged");
  EXPECT_STREQ(buffer, "unchanged");

  // Overwriting with the other type replaces the value.
  ASSERT_EQ(key.SetString("AlarmType", "30"), kSettingsOk);
  // Setting a value of the other type replaces the old value and its type.
  EXPECT_EQ(key.QueryDword("AlarmType", number), kSettingsWrongType);
  ASSERT_EQ(key.DeleteValue("AlarmType"), kSettingsOk);
  // Deleting a value twice reports that it is missing.
  EXPECT_EQ(key.DeleteValue("AlarmType"), kSettingsNotFound);
  EXPECT_EQ(key.QueryString("AlarmType", text, 64), kSettingsNotFound);
}

TEST_F(SettingsKeyTest, TextLongerThanTheBufferReadsAsMissing) {
  CSettingsKey key;
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0");
  ASSERT_EQ(key.SetString("Fits", std::string(39, 'f')), kSettingsOk);
  ASSERT_EQ(key.SetString("TooLong", std::string(40, 't')), kSettingsOk);

  char buffer[40] = "default";
  // The size counts the terminating NUL, so 40 characters need 41 bytes. A refused read keeps the
  // old buffer contents.
  EXPECT_EQ(key.QueryString("TooLong", buffer, sizeof buffer), kSettingsTooLong);
  EXPECT_STREQ(buffer, "default");
  // 39 characters and the NUL fill the 40 bytes exactly.
  EXPECT_EQ(key.QueryString("Fits", buffer, sizeof buffer), kSettingsOk);
  EXPECT_EQ(std::string(buffer), std::string(39, 'f'));
  std::string text = "default";
  // The std::string overload applies the same limit to its maximum, including the NUL, and 0
  // refuses any text.
  EXPECT_EQ(key.QueryString("TooLong", text, 40), kSettingsTooLong);
  EXPECT_EQ(text, "default");
  EXPECT_EQ(key.QueryString("TooLong", text, 0), kSettingsTooLong);
}

TEST_F(SettingsKeyTest, FixedLevelsHoldNoValuesAndEnumerateTheStoredKeys) {
  CSettingsKey vendor, cam, base, root;
  CreateKey(cam, "Software\\Quendra\\Tessaro 3.0 CAM1\\Capture");
  CreateKey(base, "Software\\Quendra\\Tessaro 3.0\\Zeta");
  CreateKey(base, "Software\\Quendra\\Tessaro 3.0\\alpha");
  CreateKey(base, "Software\\Quendra\\Tessaro 3.0\\Beta\\Inner");
  CreateKey(vendor, "Software\\Quendra");

  // Fixed levels refuse writes and read as empty.
  EXPECT_EQ(vendor.SetDword("X", 1), kSettingsAccessDenied);
  std::uint32_t number = 0;
  EXPECT_EQ(vendor.QueryDword("X", number), kSettingsNotFound);

  // Enumerates by index from 0 until kSettingsNoMoreItems, and checks that the end stays at the
  // same index.
  auto names = [](const CSettingsKey& key) {
    std::vector<std::string> found;
    std::string name;
    std::uint32_t i = 0;
    // EnumKey is called on a const key.
    for (; key.EnumKey(i, name) == kSettingsOk; ++i) found.push_back(name);
    EXPECT_EQ(key.EnumKey(i, name), kSettingsNoMoreItems);
    return found;
  };
  // The empty name opens CurrentUser() itself.
  ASSERT_EQ(root.Open(CSettingsKey::CurrentUser(), ""), kSettingsOk);
  EXPECT_EQ(names(root), (std::vector<std::string>{"Software"}));
  // The vendor key lists one name per application file, and a name that is a prefix of another
  // sorts first.
  EXPECT_EQ(names(vendor), (std::vector<std::string>{"Tessaro 3.0", "Tessaro 3.0 CAM1"}));
  ASSERT_EQ(base.Open(vendor, "Tessaro 3.0"), kSettingsOk);
  // Only direct children are listed ("Inner" is not), in order without regard to case.
  EXPECT_EQ(names(base), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
}

TEST_F(SettingsKeyTest, DeleteTreeRemovesTheWholeSubtreeAndNothingElse) {
  CSettingsKey key;
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\A\\B\\C");
  ASSERT_EQ(key.SetDword("Deep", 1), kSettingsOk);
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\A\\B2");
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\A");
  ASSERT_EQ(key.SetString("Top", "x"), kSettingsOk);
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\AB");
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\Z\\Child");

  CSettingsKey app;
  CreateKey(app, "Software\\Quendra\\Tessaro 3.0");
  // DeleteSubKey removes only a key with no children, so "Z" must be emptied first.
  EXPECT_EQ(app.DeleteSubKey("Z"), kSettingsHasSubkeys);
  EXPECT_EQ(app.DeleteSubKey("Z\\Child"), kSettingsOk);
  EXPECT_EQ(app.DeleteSubKey("Z"), kSettingsOk);
  // DeleteTree removes "A" with all its descendants and their values. The sibling "AB" survives
  // despite the shared prefix.
  EXPECT_EQ(app.DeleteTree("A"), kSettingsOk);
  // A second DeleteTree finds nothing.
  EXPECT_EQ(app.DeleteTree("A"), kSettingsNotFound);
  // The application key and "AB" are all that remain in the file.
  EXPECT_EQ(StoredText("Tessaro 3.0"),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\AB]\n");

  // The fixed levels cannot be deleted, and refusing them deletes nothing below.
  CSettingsKey software;
  CreateKey(software, "Software");
  // Fixed levels cannot be deleted, and the refusal comes before anything below them is touched.
  EXPECT_EQ(software.DeleteTree("Quendra"), kSettingsAccessDenied);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Tessaro 3.0")));

  // Deleting an application key from "Quendra" removes its file.
  CSettingsKey vendor;
  CreateKey(vendor, "Software\\Quendra");
  // Deleting an application key from the vendor key deletes its file.
  EXPECT_EQ(vendor.DeleteTree("Tessaro 3.0"), kSettingsOk);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("Tessaro 3.0")));
}

TEST_F(SettingsKeyTest, KeyDeletedMeanwhileIsNotBroughtBackByAWrite) {
  CSettingsKey alarm, app;
  CreateKey(alarm, "Software\\Quendra\\Tessaro 3.0\\Alarm");
  CreateKey(app, "Software\\Quendra\\Tessaro 3.0");
  ASSERT_EQ(app.DeleteTree("Alarm"), kSettingsOk);
  // A key object held across the deletion of its key reports kSettingsNotFound on write instead of
  // creating the key again.
  EXPECT_EQ(alarm.SetDword("AlarmType", 1), kSettingsNotFound);
  std::string name;
  // The deleted subtree is still absent afterwards.
  EXPECT_EQ(app.EnumKey(0, name), kSettingsNoMoreItems);
}

TEST_F(SettingsKeyTest, ReopeningLetsTheOldKeyGo) {
  CSettingsKey key;
  CreateKey(key, "Software\\Quendra\\Tessaro 3.0\\Alarm");
  // A child of the held key, taken by the same object.
  ASSERT_EQ(key.Create(key, "Sub"), kSettingsOk);
  // The object now holds "Sub", so the value lands in that section.
  ASSERT_EQ(key.SetDword("InSub", 1), kSettingsOk);
  // The value is written directly below the section header of "Sub".
  EXPECT_NE(StoredText("Tessaro 3.0").find("Tessaro 3.0\\Alarm\\Sub]\n\"InSub\"=dword:00000001"), std::string::npos);
  // Opening a missing child through itself also closes the object.
  EXPECT_EQ(key.Open(key, "Missing"), kSettingsNotFound);
  EXPECT_FALSE(key.IsOpen());
}

// An enum type, used to show that the DWORD helpers accept enums.
enum class Mode { kOff, kOn };

// Save/Load helpers convert ints, bools, enums and unsigned values through DWORD and return false
// on any failure, leaving the target unchanged.
TEST_F(SettingsKeyTest, SectionHelpersFollowTheLoadAndSaveConvention) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0 CAM2", "Alarm"), kSettingsOk);
  // -5 must come back as -5 after passing through a 32-bit unsigned DWORD.
  ASSERT_EQ(SaveDword(key, "Negative", -5), kSettingsOk);
  ASSERT_EQ(SaveDword(key, "Flag", true), kSettingsOk);
  ASSERT_EQ(SaveDword(key, "Mode", Mode::kOn), kSettingsOk);
  // A value above INT_MAX must come back intact into an unsigned.
  ASSERT_EQ(SaveDword(key, "Big", 4000000000u), kSettingsOk);
  ASSERT_EQ(SaveString(key, "Subject", "Motion"), kSettingsOk);
  ASSERT_EQ(key.SetDword("Seven", 7), kSettingsOk);

  CSettingsKey loader;
  ASSERT_EQ(OpenSettingsSection(loader, "Tessaro 3.0 CAM2", "Alarm"), kSettingsOk);
  int negative = 0;
  bool flag = false, seven = false;
  Mode mode = Mode::kOff;
  unsigned big = 0;
  int missing = 42;
  std::string subject = "default";
  std::string shortField = "default";
  char buffer[7] = "dflt";
  char tiny[6] = "dflt";
  EXPECT_TRUE(LoadDword(loader, "Negative", negative));
  EXPECT_TRUE(LoadDword(loader, "Flag", flag));
  // Any non-zero DWORD, here 7, loads as true.
  EXPECT_TRUE(LoadDword(loader, "Seven", seven));
  EXPECT_TRUE(LoadDword(loader, "Mode", mode));
  EXPECT_TRUE(LoadDword(loader, "Big", big));
  // Neither a missing value nor a text value changes `missing`.
  EXPECT_FALSE(LoadDword(loader, "Missing", missing));
  EXPECT_FALSE(LoadDword(loader, "Subject", missing));
  // The maximum counts the NUL: "Motion" needs 7, so a maximum of 6 is refused below.
  EXPECT_TRUE(LoadString(loader, "Subject", subject, 7));
  EXPECT_FALSE(LoadString(loader, "Subject", shortField, 6));
  // The array overloads take the limit from the array size: 7 bytes fit "Motion", 6 do not.
  EXPECT_TRUE(LoadString(loader, "Subject", buffer));
  EXPECT_FALSE(LoadString(loader, "Subject", tiny));
  EXPECT_EQ(negative, -5);
  EXPECT_TRUE(flag);
  EXPECT_TRUE(seven);
  EXPECT_EQ(mode, Mode::kOn);
  EXPECT_EQ(big, 4000000000u);
  EXPECT_EQ(missing, 42);
  EXPECT_EQ(subject, "Motion");
  EXPECT_EQ(shortField, "default");
  EXPECT_STREQ(buffer, "Motion");
  EXPECT_STREQ(tiny, "dflt");

  // The application key's own values use an empty section; a title must be one level.
  ASSERT_EQ(CreateSettingsSection(key, "Tessaro 3.0 CAM2", ""), kSettingsOk);
  // An empty section name puts values in the application key itself.
  ASSERT_EQ(SaveDword(key, "DontShowMinMsg", 1), kSettingsOk);
  // The value appears directly under the application key's header.
  EXPECT_NE(StoredText("Tessaro 3.0 CAM2").find("CAM2]\n\"DontShowMinMsg\"=dword:00000001\n"), std::string::npos);
  // A title must be a single level, so a backslash in it is refused.
  EXPECT_EQ(CreateSettingsSection(key, "Tessaro 3.0\\Alarm", "X"), kSettingsBadName);
  // The refused call leaves `key` closed.
  EXPECT_FALSE(key.IsOpen());
}

}  // namespace
}  // namespace korvan
