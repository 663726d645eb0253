/*
 * Checks how mail settings are stored: numbers and an encrypted password go into the "Alarm"
 * section, and recipients and servers go into a side file of fixed-size slots. The fixture points
 * App().appDir at a temporary station directory and sets a test machine key in its constructor,
 * and its destructor restores both. EncodeMailLists and DecodeMailLists are also tested directly,
 * on full, truncated and missing data. A last test writes out-of-range numbers into the section
 * and checks that loading brings each into range or falls back to a default.
 */
#include "notify/mail_settings.h"

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "platform/machine_key.h"
#include "settings/settings_section.h"
#include "settings/settings_store.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

class MailSettingsTest : public ::testing::Test {
 protected:
  MailSettingsTest() {
    // savedDir_ and savedKey_ are member initialisers, so they capture the old values before this
    // body overwrites them.
    App().appDir = station_.Path() + "/";
    App().machineKey = MachineKeyFromIdentity("uuid:mail-settings-test");
  }
  ~MailSettingsTest() override {
    App().appDir = savedDir_;
    App().machineKey = savedKey_;
  }
  std::string StoredText(const char* name) {
    CSettingsKey key;
    // Opens the section, creating it if needed, and returns the raw stored text rather than a
    // decoded value.
    CreateSettingsSection(key, App().appTitle, "Alarm");
    std::string text;
    key.QueryString(name, text, 4096);
    return text;
  }

  std::string savedDir_ = App().appDir;
  std::string savedKey_ = App().machineKey;
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CTempDir station_;
};

TEST_F(MailSettingsTest, RoundTripKeepsEverythingAndThePasswordIsStoredEncrypted) {
  MailSettings settings;
  settings.nick = "Gate";
  settings.subject = "Motion at the gate";
  settings.ownAddress = "gate@example.org";
  settings.mailType = kMailTextAndJpg;
  settings.sizeLimitOn = true;
  settings.sizeLimitKb = 20;
  settings.enabled = true;
  settings.continuous = true;
  settings.continuousMs = 2000;
  settings.seriesLimit = true;
  settings.seriesMax = 7;
  settings.security = SmtpSecurity::kStartTls;
  settings.login = "camera";
  settings.password = "pass word";
  settings.caFile = "/etc/korvan/ca.pem";
  settings.deadlineS = 45;
  settings.recipients = {"owner@example.org", "guard@example.org"};
  settings.servers = {"mail.example.org:587", "backup.example.org"};
  ASSERT_TRUE(SaveMailSettings(settings));

  MailSettings loaded;
  ASSERT_TRUE(LoadMailSettings(loaded));
  EXPECT_EQ(loaded, settings);
  const std::string stored = StoredText("SMTPPassword");
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("pass"), std::string::npos);
  // Two recipients and two servers take four slots of kMailSlotBytes each.
  EXPECT_EQ(test::ReadTextFile(MailListsPath()).size(), 4 * kMailSlotBytes);

  // Another machine cannot read the password and keeps none.
  App().machineKey = MachineKeyFromIdentity("uuid:another-machine");
  MailSettings foreign;
  ASSERT_TRUE(LoadMailSettings(foreign));
  EXPECT_EQ(foreign.password, "");
  EXPECT_EQ(foreign.login, "camera");
}

TEST_F(MailSettingsTest, ListsFileSlotsAndItsAbsence) {
  MailSettings settings;
  // The 200-character recipient is longer than one entry may be.
  settings.recipients = {"a@example.org", std::string(200, 'r')};
  settings.servers = {"smtp.example.org"};
  const std::vector<std::uint8_t> data = EncodeMailLists(settings);
  ASSERT_EQ(data.size(), 3 * kMailSlotBytes);
  EXPECT_EQ(data[13], 0);  // NUL after the text, zeros to the slot's end
  // The long entry is cut so that the byte at kMaxMailEntry in its slot is zero, and the decode
  // below gives it back as 150 characters.
  EXPECT_EQ(data[kMailSlotBytes + kMaxMailEntry], 0);

  MailSettings decoded;
  // The counts are recipients first, then servers.
  DecodeMailLists(data, 2, 1, decoded);
  EXPECT_EQ(decoded.recipients, (std::vector<std::string>{"a@example.org", std::string(150, 'r')}));
  EXPECT_EQ(decoded.servers, std::vector<std::string>{"smtp.example.org"});
  // Counts larger than the file give the whole slots it holds.
  DecodeMailLists(std::span(data).first(2 * kMailSlotBytes + 10), 2, 5, decoded);
  EXPECT_EQ(decoded.recipients.size(), 2U);
  EXPECT_TRUE(decoded.servers.empty());

  // Counts in the section without the side file: no servers, no recipients.
  ASSERT_TRUE(SaveMailSettings(settings));
  // The counts stay in the section, but the slot file is gone.
  std::remove(MailListsPath().c_str());
  MailSettings loaded;
  ASSERT_TRUE(LoadMailSettings(loaded));
  EXPECT_TRUE(loaded.recipients.empty());
  EXPECT_TRUE(loaded.servers.empty());
}

TEST_F(MailSettingsTest, OutOfRangeValuesAreBroughtIntoRangeOrKept) {
  {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Alarm"), kSettingsOk);
    // Type 7 and security 9 are not valid choices and fall back to kMailOnlyJpg and kNone. The
    // numbers are clamped instead: 5 KB rises to the minimum size, 900000 ms falls to the longest
    // interval, and a count or deadline of 0 rises to its minimum.
    key.SetDword("SMTPType", 7);
    key.SetDword("SMTPMax", 5);
    key.SetDword("SMTPContTime", 900000);
    key.SetDword("SMTPMaxMailsCount", 0);
    key.SetDword("SMTPSecurity", 9);
    key.SetDword("SMTPDeadline", 0);
  }
  MailSettings loaded;
  ASSERT_TRUE(LoadMailSettings(loaded));
  EXPECT_EQ(loaded.mailType, kMailOnlyJpg);
  EXPECT_EQ(loaded.sizeLimitKb, kMinMailSizeKb);
  EXPECT_EQ(loaded.continuousMs, kMaxMailIntervalMs);
  EXPECT_EQ(loaded.seriesMax, kMinMailSeries);
  EXPECT_EQ(loaded.security, SmtpSecurity::kNone);
  EXPECT_EQ(loaded.deadlineS, kMinMailDeadlineS);
  // ToSmtpConfig turns the deadline into milliseconds, so the clamped minimum reaches the sender
  // as 1000 ms.
  EXPECT_EQ(ToSmtpConfig(loaded).deadlineMs, 1000u);
}

}  // namespace
}  // namespace korvan
