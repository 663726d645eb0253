/*
 * Drives the mail settings dialog, built from Sample(), through its controls, which it finds by
 * numeric id. One test checks what the dialog shows, its field limits, which check box enables
 * which spin box, and that the mail type button cycles through its three captions. The other edits
 * the recipient and server lists and checks what EditedSettings returns.
 */
#include "notify/dialogs/mail_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"

namespace korvan {
namespace {

using test::Control;

// Two recipients and two servers, the second with a port, so list order and deletion can be
// followed; deadlineS keeps its default.
MailSettings Sample() {
  MailSettings settings;
  settings.recipients = {"owner@example.org", "guard@example.org"};
  settings.servers = {"first.example.org", "second.example.org:2525"};
  settings.subject = "Gate alarm";
  settings.nick = "Gate";
  settings.ownAddress = "gate@example.org";
  settings.mailType = kMailTextAndJpg;
  settings.sizeLimitOn = true;
  settings.sizeLimitKb = 20;
  settings.security = SmtpSecurity::kTls;
  settings.login = "camera";
  settings.password = "pass word";
  return settings;
}

class MailSettingsDialogTest : public ::testing::Test {
 protected:
  test::CPrivateTextTable texts_;
};

TEST_F(MailSettingsDialogTest, ShowsTheSettingsAndEnablesWhatTheBoxesAllow) {
  CMailSettingsDialog dialog(Sample());
  EXPECT_EQ(dialog.windowTitle(), "E-mail Settings");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 640);
  EXPECT_EQ(Control<QListWidget>(dialog, 1001)->count(), 2);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1003)->text(), "owner@example.org");
  EXPECT_EQ(Control<QLineEdit>(dialog, 1009)->maxLength(), 170);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1203)->echoMode(), QLineEdit::Password);
  // Index 2 is where the combo shows Sample's kTls.
  EXPECT_EQ(Control<QComboBox>(dialog, 1201)->currentIndex(), 2);
  EXPECT_TRUE(Control<QSpinBox>(dialog, 1014)->isEnabled());
  EXPECT_FALSE(Control<QSpinBox>(dialog, 1114)->isEnabled());
  EXPECT_FALSE(Control<QSpinBox>(dialog, 1116)->isEnabled());
  EXPECT_EQ(Control<QSpinBox>(dialog, 1114)->minimum(), 100);
  EXPECT_EQ(Control<QSpinBox>(dialog, 1114)->maximum(), 200000);
  // Checking 1112 enables 1114 and clearing 1013 disables 1014: each spin box follows its own box.
  Control<QCheckBox>(dialog, 1112)->setChecked(true);
  Control<QCheckBox>(dialog, 1013)->setChecked(false);
  EXPECT_TRUE(Control<QSpinBox>(dialog, 1114)->isEnabled());
  EXPECT_FALSE(Control<QSpinBox>(dialog, 1014)->isEnabled());

  auto* type = Control<QPushButton>(dialog, 1019);
  EXPECT_EQ(type->text(), "text and JPG");
  std::vector<QString> captions;
  for (int i = 0; i < 3; ++i) {
    // Each click moves the type one step, so three clicks return to the starting caption.
    type->click();
    captions.push_back(type->text());
  }
  EXPECT_EQ(captions, (std::vector<QString>{"only text", "only JPG", "text and JPG"}));
}

TEST_F(MailSettingsDialogTest, ListEditsAndServerOrderReachTheSettings) {
  CMailSettingsDialog dialog(Sample());
  auto* recipients = Control<QListWidget>(dialog, 1001);
  auto* recipientEdit = Control<QLineEdit>(dialog, 1003);
  // Add appends after the two existing entries, so the new empty entry is row 2, and the typing
  // below fills it.
  Control<QPushButton>(dialog, 1007)->click();  // add: an empty entry, selected
  EXPECT_EQ(recipients->currentRow(), 2);
  QTest::keyClicks(recipientEdit, "night@example.org");
  recipients->setCurrentRow(0);
  Control<QPushButton>(dialog, 1006)->click();  // delete the first
  // This second add leaves an empty entry, which EditedSettings leaves out of the recipients.
  Control<QPushButton>(dialog, 1007)->click();  // a blank entry is dropped at the end

  auto* servers = Control<QListWidget>(dialog, 1002);
  servers->setCurrentRow(1);
  // Moving row 1 up puts the second server first, and the edit field shows the moved entry.
  Control<QWidget>(dialog, 1017)->findChild<QToolButton*>("up")->click();
  EXPECT_EQ(Control<QLineEdit>(dialog, 1004)->text(), "second.example.org:2525");

  const MailSettings edited = dialog.EditedSettings();
  EXPECT_EQ(edited.recipients, (std::vector<std::string>{"guard@example.org", "night@example.org"}));
  EXPECT_EQ(edited.servers, (std::vector<std::string>{"second.example.org:2525", "first.example.org"}));
  EXPECT_EQ(edited.password, "pass word");
  EXPECT_EQ(edited.security, SmtpSecurity::kTls);
  // 60 is the default, since Sample never sets deadlineS; spin box 1205 changes it.
  EXPECT_EQ(edited.deadlineS, 60u);
  Control<QSpinBox>(dialog, 1205)->setValue(25);
  EXPECT_EQ(dialog.EditedSettings().deadlineS, 25u);

  // Deleting every server leaves the server controls disabled.
  Control<QPushButton>(dialog, 1008)->click();
  // These two deletions remove both servers.
  Control<QPushButton>(dialog, 1008)->click();
  EXPECT_FALSE(Control<QLineEdit>(dialog, 1004)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dialog, 1008)->isEnabled());
  EXPECT_TRUE(dialog.EditedSettings().servers.empty());
}

}  // namespace
}  // namespace korvan
