/*
 * Tests CheckSettingsVersion on the unsuffixed application key. An empty store, or a Version that
 * differs or is absent, gives kReset and leaves that key holding only the current Version. An
 * exact match gives kCurrent and leaves the file untouched. The suffixed camera key seeded beside
 * it keeps its contents through a reset. A key that cannot be parsed, or a store path that cannot
 * be a directory, gives kFailed and writes nothing.
 */
#include "settings/settings_version.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/temp_dir.h"

namespace korvan {
namespace {

// The whole stored file expected after a reset: the header and the current Version, nothing else.
constexpr const char* kCurrentKey =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=\"V3.0_S\"\n";

constexpr const char* kCameraKey =
    "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]\n\"Version\"=\"old\"\n"
    "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1\\Alarm]\n\"AlarmType\"=dword:00000002\n";

// The unsuffixed key with the given "Version" line (none when empty) and some settings.
std::string OldKey(const std::string& versionLine) {
  return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n" + versionLine +
         "\"DontShowMinMsg\"=dword:00000001\n"
         "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n\"AlarmType\"=dword:00000003\n"
         "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm\\Deep\\Deeper]\n"
         "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Capture]\n\"FTPHost\"=\"h\"\n";
}

// Inode number of the file at path, or 0 when stat fails. An unchanged number shows the file was
// not replaced by a new one.
ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class SettingsVersionTest : public testing::Test {
 protected:
  std::string Stored(const char* appKey) const { return test::ReadTextFile(dir_.File(appKey)); }
  void Seed(const char* appKey, const std::string& text) { ASSERT_TRUE(test::WriteTextFile(dir_.File(appKey), text)); }

  test::CTempEnvDir dir_{"KORVAN_SETTINGS_DIR"};
};

TEST_F(SettingsVersionTest, EmptyStoreGetsOnlyTheVersionAndALaterStartWritesNothing) {
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kReset);
  EXPECT_EQ(Stored("Tessaro 3.0"), kCurrentKey);

  const ino_t before = Inode(dir_.File("Tessaro 3.0"));
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kCurrent);
  EXPECT_EQ(Inode(dir_.File("Tessaro 3.0")), before) << "the file must not have been replaced";
  EXPECT_EQ(Stored("Tessaro 3.0"), kCurrentKey);
}

TEST_F(SettingsVersionTest, CurrentKeyKeepsItsSettings) {
  const std::string current = OldKey("\"Version\"=\"V3.0_S\"\n");
  Seed("Tessaro 3.0", current);
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kCurrent);
  EXPECT_EQ(Stored("Tessaro 3.0"), current);
}

class SettingsVersionReset : public SettingsVersionTest, public testing::WithParamInterface<std::string> {};

TEST_P(SettingsVersionReset, EmptiesTheKeyButNeverACameraKey) {
  Seed("Tessaro 3.0", OldKey(GetParam()));
  Seed("Tessaro 3.0 CAM1", kCameraKey);
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kReset);
  EXPECT_EQ(Stored("Tessaro 3.0"), kCurrentKey);
  EXPECT_EQ(Stored("Tessaro 3.0 CAM1"), kCameraKey);
}

// Each value differs from the current Version by case, length, a trailing blank, an embedded \x00
// escape, its type or its absence, so each one leads to a reset.
INSTANTIATE_TEST_SUITE_P(
    DifferentVersions, SettingsVersionReset,
    testing::Values("\"Version\"=\"V3.0_s\"\n", "\"Version\"=\"v3.0_S\"\n", "\"Version\"=\"V3.0\"\n",
                    "\"Version\"=\"V2.5_S\"\n", "\"Version\"=\"\"\n", "\"Version\"=\"V3.0_S \"\n",
                    "\"Version\"=\"V3.0_S\\x00old\"\n", "\"Version\"=dword:00000003\n",
                    // Too long for the 40-byte buffer, though it starts with the current text.
                    "\"Version\"=\"V3.0_S" + std::string(34, '_') + "\"\n",
                    // No version at all, as after a reset interrupted before it was written.
                    ""));

TEST_F(SettingsVersionTest, UnreadableKeyIsNeitherResetNorOverwritten) {
  // V3 is neither a quoted text nor a dword, so the file cannot be parsed and must be left alone.
  const std::string broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=V3\n";
  Seed("Tessaro 3.0", broken);
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kFailed);
  EXPECT_EQ(Stored("Tessaro 3.0"), broken);
}

TEST_F(SettingsVersionTest, WithoutAStoreDirectoryNothingHappens) {
  // Points the store at a path below a plain file, so the store directory can neither exist nor be
  // created.
  const test::CScopedEnv noDir("KORVAN_SETTINGS_DIR", dir_.File("not-a-dir/inner"));
  ASSERT_TRUE(test::WriteTextFile(dir_.File("not-a-dir"), "plain file"));
  EXPECT_EQ(CheckSettingsVersion(), SettingsVersionResult::kFailed);
  EXPECT_EQ(test::ReadTextFile(dir_.File("not-a-dir")), "plain file");
}

}  // namespace
}  // namespace korvan
