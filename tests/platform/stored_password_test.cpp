// A password saved by one station process reads back in the next one on the same machine,
// and a password saved under another machine's key reads as a failure, never as "".
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/machine_key.h"
#include "platform/password_cipher.h"
#include "settings/settings_key.h"
#include "settings/settings_section.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Tessaro 3.0 CAM1";

void SavePassword(const std::string& machineKey, const std::string& password) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, kTitle, "Preferences"), 0);
  ASSERT_EQ(SaveString(key, "ShellPswd", EncryptPassword(password, machineKey)), 0);
}

std::string StoredText() {
  CSettingsKey key;
  std::string text;
  EXPECT_EQ(OpenSettingsSection(key, kTitle, "Preferences"), 0);
  EXPECT_TRUE(LoadString(key, "ShellPswd", text, 600));
  return text;
}

TEST(StoredPassword, SurvivesARestartAndRefusesAForeignKey) {
  test::CTempEnvDir settings("KORVAN_SETTINGS_DIR");
  test::CTempDir station;

  // The first "run" saves the password in a process of its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CSettingsKey key;
    const bool ok = CreateSettingsSection(key, kTitle, "Preferences") == 0 &&
                    SaveString(key, "ShellPswd", EncryptPassword("s3cret door", BuildMachineKey(station.Path() + "/"))) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // The next run builds its key anew and reads the password back.
  EXPECT_EQ(DecryptPassword(StoredText(), BuildMachineKey(station.Path() + "/")), "s3cret door");

  // Settings copied from another machine: the password is unreadable, and not empty.
  SavePassword(MachineKeyFromIdentity("uuid:another-machine"), "");
  EXPECT_EQ(DecryptPassword(StoredText(), MachineKeyFromIdentity("uuid:another-machine")), "");
  EXPECT_EQ(DecryptPassword(StoredText(), BuildMachineKey(station.Path() + "/")), std::nullopt);
}

}  // namespace
}  // namespace korvan
