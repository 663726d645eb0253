/*
 * Tests CSettingsStore, which keeps one REGEDIT4 text file per application key in one directory.
 * Load parses such a file into a SettingsDocument. Update takes the directory's ".lock" file,
 * loads the document, applies a Change callback, and writes the result back only when the callback
 * returns kSettingsOk and something changed. AppKeys lists the stored keys. The tests cover where
 * the directory comes from, file modes, refusal of malformed, oversized or non-regular files,
 * checks on names, and writes from several processes at once.
 */
#include "settings/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/temp_dir.h"
#include "settings/settings_text_format.h"

namespace korvan {
namespace {

using namespace std::string_literals;
using test::CScopedEnv;
using test::CTempDir;
using test::ReadTextFile;
using test::WriteTextFile;

// Returns the entry names of `dir` as a sorted set, so tests compare exact directory contents.
std::set<std::string> DirectoryEntries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Returns the permission bits only, including setuid, setgid and sticky, without the file-type
// bits.
mode_t Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Sets one value, creating the key path on the way.
CSettingsStore::Change SetValue(std::string key, std::string name, SettingsValue value) {
  // Captures by value, so the change stays valid after SetValue returns and can be applied more
  // than once.
  return [=](SettingsDocument& doc) {
    // CreateKey ensures that FindKey below does not return null.
    doc.CreateKey(key);
    doc.FindKey(key)->values[name] = value;
    // kSettingsOk keeps the change, and any other result makes Update drop it.
    return kSettingsOk;
  };
}

TEST(SettingsStore, DirectoryComesFromTheEnvironment) {
  const CScopedEnv home("HOME", "/home/someone");
  {
    const CScopedEnv own("KORVAN_SETTINGS_DIR", "/tmp/own");
    const CScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    // KORVAN_SETTINGS_DIR is used as it is and takes precedence over XDG_CONFIG_HOME.
    EXPECT_EQ(CSettingsStore::DefaultDirectory(), "/tmp/own");
  }
  // std::nullopt unsets the variable for the rest of the scope.
  const CScopedEnv own("KORVAN_SETTINGS_DIR", std::nullopt);
  {
    const CScopedEnv xdg("XDG_CONFIG_HOME", "/xdg");
    // An absolute XDG_CONFIG_HOME gets the vendor folder appended.
    EXPECT_EQ(CSettingsStore::DefaultDirectory(), "/xdg/Quendra");
  }
  {
    const CScopedEnv xdg("XDG_CONFIG_HOME", "relative/is/ignored");
    // A relative XDG_CONFIG_HOME is ignored, so HOME/.config is used as if it were unset.
    EXPECT_EQ(CSettingsStore::DefaultDirectory(), "/home/someone/.config/Quendra");
  }
  const CScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(CSettingsStore::DefaultDirectory(), "/home/someone/.config/Quendra");
}

TEST(SettingsStore, SaveCreatesPrivateDirectoriesAndFileAndLeavesNoTemporaryFile) {
  const CTempDir temp;
  const std::string dir = temp.File("config/Quendra");
  CSettingsStore store(dir);
  // The directory and its parent do not exist yet. Update creates both.
  ASSERT_EQ(store.Update("Tessaro 3.0 CAM2", SetValue("Alarm", "AlarmType", 30u)), kSettingsOk);

  // Every created directory is private to the owner, and so is the file.
  EXPECT_EQ(Mode(temp.File("config")), 0700u);
  EXPECT_EQ(Mode(dir), 0700u);
  EXPECT_EQ(Mode(dir + "/Tessaro 3.0 CAM2"), 0600u);
  // Only the lock file and the key's file remain, with no temporary file.
  EXPECT_EQ(DirectoryEntries(dir), (std::set<std::string>{".lock", "Tessaro 3.0 CAM2"}));
  // A DWORD is written as eight lower-case hex digits, so 30 becomes 0000001e.
  EXPECT_EQ(ReadTextFile(dir + "/Tessaro 3.0 CAM2"),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2]\n"
            "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2\\Alarm]\n\"AlarmType\"=dword:0000001e\n");

  SettingsDocument doc;
  ASSERT_EQ(store.Load("Tessaro 3.0 CAM2", doc), kSettingsOk);
  EXPECT_EQ(doc.FindKey("Alarm")->values.at("AlarmType"), SettingsValue(30u));
}

TEST(SettingsStore, MissingKeyLoadsEmptyAndChangesThatChangeNothingWriteNothing) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  SettingsDocument doc;
  doc.CreateKey("stale");
  // Loading a key with no file succeeds and resets the document, dropping its stale key.
  ASSERT_EQ(store.Load("Tessaro 3.0", doc), kSettingsOk);
  EXPECT_FALSE(doc.Exists());
  EXPECT_EQ(doc, SettingsDocument());

  // A change that changes nothing writes no file.
  EXPECT_EQ(store.Update("Tessaro 3.0", [](SettingsDocument&) { return kSettingsOk; }), kSettingsOk);
  // Any result other than kSettingsOk discards the change and is returned by Update.
  EXPECT_EQ(store.Update("Tessaro 3.0", [](SettingsDocument& d) {
    d.CreateKey("");
    return kSettingsNotFound;  // a refused change is dropped
  }), kSettingsNotFound);
  // Only ".lock" was created, by the Update calls.
  EXPECT_EQ(DirectoryEntries(temp.Path()), (std::set<std::string>{".lock"}));
}

TEST(SettingsStore, RemovingTheApplicationKeyRemovesItsFile) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  ASSERT_EQ(store.Update("Tessaro 3.0", SetValue("", "Version", "V3.0_S"s)), kSettingsOk);
  // Deleting the root key "" deletes the whole file.
  ASSERT_EQ(store.Update("Tessaro 3.0", [](SettingsDocument& doc) {
    doc.DeleteKey("");
    return kSettingsOk;
  }), kSettingsOk);
  EXPECT_EQ(DirectoryEntries(temp.Path()), (std::set<std::string>{".lock"}));
}

TEST(SettingsStore, MalformedFileIsRefusedAndNeverOverwritten) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  const std::string path = temp.File("Tessaro 3.0");
  const std::string text = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=V3\n";
  ASSERT_TRUE(WriteTextFile(path, text));

  SettingsDocument doc;
  std::string error;
  EXPECT_EQ(store.Load("Tessaro 3.0", doc, &error), kSettingsBadData);
  // The error names the file and the line.
  EXPECT_NE(error.find(path + ": line 3:"), std::string::npos) << error;

  bool called = false;
  // Update loads the file before calling the change, so a bad file stops it before the callback.
  EXPECT_EQ(store.Update("Tessaro 3.0", [&](SettingsDocument& d) {
    called = true;
    d.CreateKey("Alarm");
    return kSettingsOk;
  }), kSettingsBadData);
  EXPECT_FALSE(called);
  // The malformed file is left byte for byte as it was.
  EXPECT_EQ(ReadTextFile(path), text);
}

TEST(SettingsStore, OverSizeFileOrOneThatIsNoRegularFileIsRefusedAndKept) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  const std::string path = temp.File("Tessaro 3.0");
  // One byte longer than kMaxSettingsFileSize, counting the header and ';' line.
  const std::string text = "REGEDIT4\n;" + std::string(kMaxSettingsFileSize, ' ') + "\n";
  ASSERT_TRUE(WriteTextFile(path, text));
  SettingsDocument doc;
  std::string error;
  EXPECT_EQ(store.Load("Tessaro 3.0", doc, &error), kSettingsBadData);
  // The size limit is reported as 16 MiB.
  EXPECT_EQ(error, path + ": larger than 16 MiB");
  EXPECT_EQ(store.Update("Tessaro 3.0", SetValue("", "A", 1u)), kSettingsBadData);
  // A refused Update does not truncate or rewrite the oversized file.
  EXPECT_EQ(std::filesystem::file_size(path), text.size());

  // A FIFO is refused at once rather than waited on.
  const std::string fifo = temp.File("Tessaro 3.0 CAM1");
  // Opening a FIFO for reading would block until a writer came, so the store must check the file
  // type first.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(store.Load("Tessaro 3.0 CAM1", doc, &error), kSettingsBadData);
  EXPECT_EQ(error, fifo + ": not a regular file");
}

TEST(SettingsStore, EmptyStoredFileStillHoldsItsKeyAndIsNamedWithoutRegardToCase) {
  const CTempDir temp;
  ASSERT_TRUE(WriteTextFile(temp.File("Tessaro 3.0"), "REGEDIT4\n"));
  CSettingsStore store(temp.Path());
  SettingsDocument doc;
  // A file with only the header still makes the key exist, and names match without regard to case.
  ASSERT_EQ(store.Load("TESSARO 3.0", doc), kSettingsOk);
  EXPECT_TRUE(doc.Exists());

  // Writing under another spelling updates the same file.
  ASSERT_EQ(store.Update("tessaro 3.0", SetValue("", "Version", "V3.0_S"s)), kSettingsOk);
  // The file keeps the spelling it was stored with.
  EXPECT_EQ(store.AppKeys(), (std::vector<std::string>{"Tessaro 3.0"}));
}

TEST(SettingsStore, ListsOnlyApplicationKeyFilesAndClearsStaleTemporaryFiles) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  ASSERT_EQ(store.Update("b key", SetValue("", "X", 1u)), kSettingsOk);
  ASSERT_EQ(store.Update("A key", SetValue("", "X", 1u)), kSettingsOk);
  // A leftover temporary file, whose content is not valid.
  ASSERT_TRUE(WriteTextFile(temp.File(".tmp-abc123"), "REGEDIT4\n[half"));
  // A directory is not an application key.
  std::filesystem::create_directory(temp.File("a directory"));
  // The list skips dot-files and directories and is ordered without regard to case.
  EXPECT_EQ(store.AppKeys(), (std::vector<std::string>{"A key", "b key"}));

  ASSERT_EQ(store.Update("C key", SetValue("", "X", 1u)), kSettingsOk);
  // The next Update removes stale temporary files.
  EXPECT_FALSE(std::filesystem::exists(temp.File(".tmp-abc123")));
}

TEST(SettingsStore, RefusesNamesThatAreNoPlainFileName) {
  const CTempDir temp;
  CSettingsStore store(temp.Path());
  SettingsDocument doc;
  // Names are refused if they are empty, reserved like ".lock", "..", contain either separator, or
  // contain a control character.
  for (const char* name : {"", ".lock", "..", "a/b", "a\\b", "tab\there"}) {
    EXPECT_EQ(store.Load(name, doc), kSettingsBadName) << name;
    EXPECT_EQ(store.Update(name, SetValue("", "X", 1u)), kSettingsBadName) << name;
  }
  // Names over 255 characters are too long.
  EXPECT_EQ(store.Load(std::string(256, 'n'), doc), kSettingsTooLong);
  // Names are checked before anything is created, not even the lock file.
  EXPECT_TRUE(DirectoryEntries(temp.Path()).empty());
}

// Four forked processes each make 25 updates to their own section of the same file. Each update
// rereads the file under the lock, so no writer's values are lost.
TEST(SettingsStore, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  const CTempDir temp;
  constexpr int kWriters = 4;
  constexpr int kWrites = 25;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child builds its own store after fork.
      CSettingsStore store(temp.Path());
      int failures = 0;
      for (int i = 0; i < kWrites; ++i) {
        const std::string section = "Writer" + std::to_string(w);
        // Each update adds one value, so a lost update shows up as a short section count.
        failures += store.Update("Tessaro 3.0", SetValue(section, "N" + std::to_string(i),
                                                        static_cast<std::uint32_t>(i))) != kSettingsOk;
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  SettingsDocument doc;
  // A new store reads the file as the next process would.
  ASSERT_EQ(CSettingsStore(temp.Path()).Load("Tessaro 3.0", doc), kSettingsOk);
  for (int w = 0; w < kWriters; ++w) {
    const SettingsKeyData* section = doc.FindKey("Writer" + std::to_string(w));
    ASSERT_NE(section, nullptr) << w;
    // All 25 values of each writer must be present.
    EXPECT_EQ(section->values.size(), static_cast<std::size_t>(kWrites)) << w;
  }
  // No writer left a temporary file behind.
  EXPECT_EQ(DirectoryEntries(temp.Path()), (std::set<std::string>{".lock", "Tessaro 3.0"}));
}

}  // namespace
}  // namespace korvan
