// The password dialogs: changing a password with its three checks, and the shell protection
// prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "station/dialogs/change_password_dialog.h"
#include "station/dialogs/shell_protection_dialog.h"

namespace korvan {
namespace {

using test::Control;

// Fills the three edits and presses "Change"; the dialog's result afterwards.
void Change(CChangePasswordDlg& dialog, const char* entered, const char* fresh, const char* confirm) {
  // The current-password edit 1063 is filled only when enabled, because the dialog disables it
  // when no password is set. 1065 takes the new password, 1066 its confirmation, and button 1 is
  // Change.
  if (Control<QLineEdit>(dialog, 1063)->isEnabled()) Control<QLineEdit>(dialog, 1063)->setText(entered);
  Control<QLineEdit>(dialog, 1065)->setText(fresh);
  Control<QLineEdit>(dialog, 1066)->setText(confirm);
  Control<QPushButton>(dialog, 1)->click();
}

TEST(ChangePasswordDialog, RefusesWithTheMessageOfTheFirstFailedCheckAndStaysOpen) {
  test::CPrivateTextTable texts;
  struct Case {
    const char* current;
    bool digitsOnly;
    const char* entered;
    const char* fresh;
    const char* confirm;
    const char* message;  // nullptr: accepted
  };
  // The checks run digits first, then the current password, then the match of new and
  // confirmation. Comparisons are case-sensitive, and an empty new password is accepted when both
  // edits agree.
  const Case cases[] = {
      {"1234", true, "1234", "12a4", "12a4", "Password must consists of numbers."},
      {"1234", true, "1234", "5678", "56x8", "Password must consists of numbers."},
      // The digit check comes first, even before a wrong current password.
      {"1234", true, "0000", "12 4", "12 4", "Password must consists of numbers."},
      {"door", false, "Door", "gate", "gate", "Password incorrect."},
      {"door", false, "door", "gate", "Gate", "New password not matching."},
      {"", false, "", "gate", "gatE", "New password not matching."},
      {"door", false, "door", "gate", "gate", nullptr},
      {"", true, "", "0815", "0815", nullptr},
      {"door", false, "door", "", "", nullptr},
  };
  for (const Case& c : cases) {
    // The presenter records each message the dialog would show, so a refusal appears as exactly
    // one recorded text while the dialog stays visible.
    test::CRecordingPresenter presenter;
    CChangePasswordDlg dialog(c.current, "Change Network Password.", c.digitsOnly);
    dialog.show();
    Change(dialog, c.entered, c.fresh, c.confirm);
    if (c.message == nullptr) {
      EXPECT_TRUE(presenter.shown.empty()) << c.fresh;
      EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.fresh;
      EXPECT_EQ(dialog.NewPassword(), c.fresh);
    } else {
      ASSERT_EQ(presenter.shown.size(), 1u) << c.fresh;
      EXPECT_EQ(presenter.shown[0], c.message);
      EXPECT_TRUE(dialog.isVisible()) << c.fresh;
    }
  }
}

TEST(ChangePasswordDialog, ShowsMaskedLimitedEditsAndTranslatesCaptionAndMessages) {
  test::CPrivateTextTable texts;
  // Translations are looked up by "Dialog-" plus the caption and "Message-" plus the message. The
  // button labels have none here and stay in English.
  ASSERT_TRUE(texts.UseTranslations({{"Dialog-Change Shell Password.", "Shell-Passwort ändern"},
                                     {"Message-Password incorrect.", "Passwort falsch."}}));
  test::CRecordingPresenter presenter;
  CChangePasswordDlg withPassword("door", "Change Shell Password.", false);
  EXPECT_EQ(withPassword.windowTitle(), QString::fromUtf8("Shell-Passwort ändern"));
  EXPECT_EQ(Control<QPushButton>(withPassword, 1)->text(), "Change");
  EXPECT_EQ(Control<QPushButton>(withPassword, 2)->text(), "Cancel");
  for (int id : {1063, 1065, 1066}) {
    auto* edit = Control<QLineEdit>(withPassword, id);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password) << id;
    // All three edits mask their input and take at most 40 characters.
    EXPECT_EQ(edit->maxLength(), 40) << id;
  }
  EXPECT_TRUE(Control<QLineEdit>(withPassword, 1063)->isEnabled());
  // gate is not the current door, so the translated refusal is shown.
  Change(withPassword, "gate", "a", "a");
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0], "Passwort falsch.");

  // Nothing to enter while no password is set.
  CChangePasswordDlg withoutPassword("", "Change Image Password.", false);
  EXPECT_FALSE(Control<QLineEdit>(withoutPassword, 1063)->isEnabled());
}

TEST(ChangePasswordDialog, RunHandsBackTheNewPasswordOnlyWhenChanged) {
  test::CPrivateTextTable texts;
  std::string password = "door";
  // The timer fires once the modal loop inside Run is running, so the active modal widget is the
  // dialog that Run opened.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CChangePasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Change(*dialog, "door", "gate 2", "gate 2");
  });
  EXPECT_TRUE(CChangePasswordDlg::Run(password, "Change Shell Password.", false, nullptr));
  EXPECT_EQ(password, "gate 2");

  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CChangePasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    Control<QLineEdit>(*dialog, 1065)->setText("other");
    // Cancel after typing a new password leaves the stored one as it was, and Run returns false.
    Control<QPushButton>(*dialog, 2)->click();
  });
  EXPECT_FALSE(CChangePasswordDlg::Run(password, "Change Shell Password.", false, nullptr));
  EXPECT_EQ(password, "gate 2");
}

TEST(ShellProtectionDialog, AcceptsOnlyOkWithTheExactStoredPassword) {
  test::CPrivateTextTable texts;
  struct Case {
    const char* stored;
    const char* entered;
    int button;  // 1 OK, 2 Cancel
    bool expected;
  };
  // Only OK with the exact stored text succeeds. Case and a trailing blank matter, Cancel fails
  // even with the right text, and an empty stored password accepts only an empty entry.
  const Case cases[] = {
      {"door", "door", 1, true},  {"door", "Door", 1, false}, {"door", "door ", 1, false},
      {"door", "door", 2, false}, {"", "", 1, true},          {"", "x", 1, false},
  };
  for (const Case& c : cases) {
    // The case is captured by reference. It is still alive when the timer fires because Ask blocks
    // until the timer's click closes the dialog.
    QTimer::singleShot(0, [&c] {
      auto* dialog = qobject_cast<CShellProtectionDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Shell Protection");
      auto* edit = Control<QLineEdit>(*dialog, 1063);
      EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
      EXPECT_EQ(edit->maxLength(), 40);
      edit->setText(c.entered);
      Control<QPushButton>(*dialog, c.button)->click();
    });
    EXPECT_EQ(CShellProtectionDlg::Ask(c.stored), c.expected) << c.stored << " / " << c.entered;
  }
}

}  // namespace
}  // namespace korvan
