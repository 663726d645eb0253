// The upload settings in the "Alarm" section: a round trip with the password only in encrypted
// form, values out of range, foreign cipher text, and remote directories as the server gets them.
#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "notify/ftp_upload_settings.h"
#include "platform/machine_key.h"
#include "settings/settings_section.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

class FtpUploadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedKey_ = App().machineKey;
    // Every test runs under a key made from a fixed identity. TearDown restores the previous key
    // so other tests in the process see it unchanged.
    App().machineKey = MachineKeyFromIdentity("uuid:upload-test");
  }
  void TearDown() override { App().machineKey = savedKey_; }

  static std::string Stored(const char* name) {
    CSettingsKey key;
    std::string text;
    // If the Alarm section cannot be opened, the result stays an empty string.
    if (OpenSettingsSection(key, App().appTitle, "Alarm") == 0) LoadString(key, name, text, 4096);
    return text;
  }
  static void Store(const char* name, std::uint32_t value) {
    CSettingsKey key;
    // Writes a raw number straight into the section, bypassing the checks that
    // SaveFtpUploadSettings could make.
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Alarm"), 0);
    ASSERT_EQ(SaveDword(key, name, value), 0);
  }

  test::CTempEnvDir store_{"KORVAN_SETTINGS_DIR"};
  std::string savedKey_;
};

TEST_F(FtpUploadSettingsTest, RoundTripKeepsThePasswordEncrypted) {
  FtpUploadSettings settings;
  settings.service = true;
  settings.host = "ftp.example.org";
  settings.port = 2121;
  settings.user = "camera";
  settings.password = std::string(40, 'p');
  settings.jpegDir = "alarms";
  settings.continuous = true;
  settings.continuousMs = 150000;
  settings.sameNameText = "live.jpg";
  settings.secure = true;
  settings.caFile = "/etc/korvan/ca.pem";
  ASSERT_TRUE(SaveFtpUploadSettings(settings));
  // Forty 'p's would show up as "pppp" if the password were stored readable. The stored value must
  // also not be empty.
  EXPECT_EQ(Stored("FTPPasswd").find("pppp"), std::string::npos);
  EXPECT_FALSE(Stored("FTPPasswd").empty());

  FtpUploadSettings loaded;
  ASSERT_TRUE(LoadFtpUploadSettings(loaded));
  EXPECT_EQ(loaded, settings);

  // Under another machine's key the password reads as empty; the rest stays.
  App().machineKey = MachineKeyFromIdentity("uuid:another-machine");
  ASSERT_TRUE(LoadFtpUploadSettings(loaded));
  EXPECT_EQ(loaded.password, "");
  EXPECT_EQ(loaded.user, "camera");
}

TEST_F(FtpUploadSettingsTest, PortsOutsideOneTo65535KeepTheDefault) {
  // 0 and 65536 lie just outside 1..65535, so both load as 21. 65535 is the upper bound and is
  // kept.
  for (std::uint32_t port : {0u, 65536u}) {
    Store("FTPPort", port);
    FtpUploadSettings loaded;
    ASSERT_TRUE(LoadFtpUploadSettings(loaded));
    EXPECT_EQ(loaded.port, 21u) << port;
  }
  Store("FTPPort", 65535);
  FtpUploadSettings loaded;
  ASSERT_TRUE(LoadFtpUploadSettings(loaded));
  EXPECT_EQ(loaded.port, 65535u);
}

TEST(RemoteDirectoryPathTest, UsesSlashesWithoutEmptyOrTrailingSegments) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},           {"/", "/"},           {"alarms", "alarms"}, {"alarms\\cam1\\", "alarms/cam1"},
      {"//a//b/", "/a/b"}, {"\\root\\x", "/root/x"}, {"a b/c", "a b/c"},
  };
  for (const auto& [given, expected] : cases) EXPECT_EQ(RemoteDirectoryPath(given), expected) << given;
}

}  // namespace
}  // namespace korvan
