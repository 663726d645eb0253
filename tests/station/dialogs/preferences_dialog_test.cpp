/*
 * Tests the station's preferences dialog: each control's text, range and enabling, how OK and
 * Cancel treat the edited Preferences and the saved store, how the settings buttons reach their
 * hooks, and how a changed password is stored at once. The modal dialog is driven through
 * RunAndAnswer, which queues an answer on the event loop before CPreferencesDlg::Run blocks, so
 * the answer runs once the dialog is the active modal widget. Each test gets its own temporary
 * settings directory and text table, so loads and saves only touch that directory.
 */
#include "station/dialogs/preferences_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "platform/machine_key.h"
#include "station/dialogs/change_password_dialog.h"

namespace korvan {
namespace {

using test::Control;

class PreferencesDialogTest : public ::testing::Test {
 protected:
  // The zero-delay timer fires from the event loop that the modal dialog spins inside Run, which
  // is when the dialog is the active modal widget; if some other widget is modal instead, the
  // answer is skipped.
  PreferencesDialogResult RunAndAnswer(Preferences& prefs, const std::function<void(CPreferencesDlg&)>& answer,
                                       PreferencesDialogHooks hooks = {}) {
    QTimer::singleShot(0, [&] {
      if (auto* dialog = qobject_cast<CPreferencesDlg*>(QApplication::activeModalWidget())) {
        answer(*dialog);
      }
    });
    // passwords_ goes in by reference, so a password changed in the dialog is seen in the fixture
    // after Run returns; default hooks are empty.
    return CPreferencesDlg::Run(prefs, passwords_, nullptr, std::move(hooks));
  }

  // Shared by every Run of one test, so passwords set in one dialog are what the next one starts
  // from.
  StationPasswords passwords_;

  // Holds KORVAN_SETTINGS_DIR on a temporary directory for the fixture's life; the password test
  // reads the store files back from its Path().
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
};

TEST_F(PreferencesDialogTest, ShowsEveryControlWithItsTextRangeAndEnabling) {
  Preferences prefs;
  prefs.pcName = "Gate";
  prefs.webServer = false;
  // Built directly with empty hooks rather than run, so the settings buttons have nothing to open.
  CPreferencesDlg dialog(prefs, {});
  EXPECT_EQ(dialog.windowTitle(), "Preferences");
  // The help topic travels as a dynamic property on the dialog.
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 620);
  struct Check {
    int id;
    const char* text;
    bool checked;
    bool enabled;
  };
  // Checked states follow the Preferences defaults; Network control is ticked but disabled because
  // webServer was set false above, and Phone control is never enabled.
  for (const Check& c : {Check{1110, "Start", true, true}, Check{1111, "Image on screen", true, true},
                         Check{1113, "Hide application", false, true}, Check{1114, "Alarming", false, true},
                         Check{1127, "Web server", false, true}, Check{1129, "Network control", true, false},
                         Check{1106, "Password for images", false, true},
                         Check{1128, "Polling port:", false, true}, Check{1105, "Shell security", false, true},
                         Check{1134, "Computer restart", false, true}, Check{1130, "Phone control", false, false}}) {
    auto* box = Control<QCheckBox>(dialog, c.id);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), c.text);
    EXPECT_EQ(box->isChecked(), c.checked) << c.text;
    // isEnabledTo(&dialog) leaves out the dialog's own state, so the check holds before the dialog
    // is shown.
    EXPECT_EQ(box->isEnabledTo(&dialog), c.enabled) << c.text;
  }
  for (int id : {1108, 1112, 1109, 1120}) {
    EXPECT_EQ(Control<QPushButton>(dialog, id)->text(), "Change pswd");
    // The DTMF password waits for phone control, which this station does not offer yet.
    EXPECT_EQ(Control<QPushButton>(dialog, id)->isEnabledTo(&dialog), id != 1120) << id;
  }
  // Without the settings dialogs to open, their buttons cannot be pressed.
  EXPECT_FALSE(Control<QPushButton>(dialog, 1118)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dialog, 1119)->isEnabled());

  auto* name = Control<QLineEdit>(dialog, 1063);
  EXPECT_EQ(name->text(), "Gate");
  // The computer name takes at most 150 characters and the description (1064) at most 200.
  EXPECT_EQ(name->maxLength(), 150);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1064)->maxLength(), 200);
  // The port box starts at the default 2999 and stays disabled while the polling box (1128) is
  // unticked.
  auto* port = Control<QSpinBox>(dialog, 1131);
  EXPECT_EQ(port->minimum(), 0);
  EXPECT_EQ(port->maximum(), 32768);
  EXPECT_EQ(port->value(), 2999);
  EXPECT_FALSE(port->isEnabled());
  // The rings box follows Phone control, which is disabled, so it is disabled too.
  auto* rings = Control<QSpinBox>(dialog, 1132);
  EXPECT_EQ(rings->minimum(), 1);
  EXPECT_EQ(rings->maximum(), 20);
  EXPECT_FALSE(rings->isEnabledTo(&dialog));

  // Ticking Web server enables Network control, and ticking Polling port enables the port box, at
  // once and without closing the dialog.
  Control<QCheckBox>(dialog, 1127)->setChecked(true);
  Control<QCheckBox>(dialog, 1128)->setChecked(true);
  EXPECT_TRUE(Control<QCheckBox>(dialog, 1129)->isEnabled());
  EXPECT_TRUE(port->isEnabled());

  // Shows the dialog and saves a picture of it under /tmp/korvan-shots.
  dialog.show();
  QDir().mkpath(QStringLiteral("/tmp/korvan-shots"));
  dialog.grab().save(QStringLiteral("/tmp/korvan-shots/preferences.png"));
}

// Cancel leaves both the Preferences and the store untouched; OK takes every edit and saves it; OK
// with no edits reports no change.
TEST_F(PreferencesDialogTest, OkStoresAndSavesTheEditsCancelDropsThem) {
  Preferences prefs;
  const PreferencesDialogResult cancelled = RunAndAnswer(prefs, [](CPreferencesDlg& dialog) {
    Control<QCheckBox>(dialog, 1110)->setChecked(false);
    dialog.reject();
  });
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_EQ(prefs, Preferences{});
  // autoStart is preset to false, so a saved default of true would overwrite it; staying false
  // shows nothing reached the store.
  Preferences stored;
  stored.autoStart = false;
  LoadPreferences(stored);
  EXPECT_FALSE(stored.autoStart);  // nothing was written

  const PreferencesDialogResult accepted = RunAndAnswer(prefs, [](CPreferencesDlg& dialog) {
    Control<QCheckBox>(dialog, 1110)->setChecked(false);
    Control<QCheckBox>(dialog, 1114)->setChecked(true);
    Control<QCheckBox>(dialog, 1128)->setChecked(true);
    Control<QSpinBox>(dialog, 1131)->setValue(8123);
    Control<QCheckBox>(dialog, 1105)->setChecked(true);
    Control<QLineEdit>(dialog, 1063)->setText(QStringLiteral("Gate north"));
    Control<QLineEdit>(dialog, 1064)->setText(QStringLiteral("Camera over the yard"));
    // Button 1 is the dialog's OK button.
    Control<QPushButton>(dialog, 1)->click();
  });
  EXPECT_TRUE(accepted.accepted);
  EXPECT_TRUE(accepted.changed);
  // No hook was given, so no web settings could change.
  EXPECT_FALSE(accepted.webSettingsChanged);
  EXPECT_FALSE(prefs.autoStart);
  EXPECT_TRUE(prefs.autoAlarming);
  EXPECT_TRUE(prefs.polling);
  EXPECT_EQ(prefs.pollingPort, 8123u);
  EXPECT_TRUE(prefs.shellSecurity);
  EXPECT_EQ(prefs.pcName, "Gate north");
  // Loading from the store gives back the same values, so accepting also saved them.
  Preferences loaded;
  LoadPreferences(loaded);
  EXPECT_EQ(loaded, prefs);

  // prefs now holds the saved edits, so the dialog opens with them and accepting without edits
  // leaves changed false.
  const PreferencesDialogResult unchanged =
      RunAndAnswer(prefs, [](CPreferencesDlg& dialog) { dialog.accept(); });
  EXPECT_TRUE(unchanged.accepted);
  EXPECT_FALSE(unchanged.changed);
}

// The hooks are called even though the dialog is then cancelled, and a hook returning true is
// reported as webSettingsChanged whatever the outcome.
TEST_F(PreferencesDialogTest, SettingsButtonsOpenTheirDialogsAndReportWebChanges) {
  Preferences prefs;
  int restartOpened = 0;
  PreferencesDialogHooks hooks;
  hooks.httpSettings = [](QWidget*) { return true; };
  hooks.restartSettings = [&restartOpened](QWidget*) { ++restartOpened; };
  const PreferencesDialogResult result = RunAndAnswer(
      prefs,
      [](CPreferencesDlg& dialog) {
        Control<QPushButton>(dialog, 1118)->click();
        Control<QPushButton>(dialog, 1119)->click();
        dialog.reject();
      },
      hooks);
  EXPECT_FALSE(result.accepted);
  EXPECT_TRUE(result.webSettingsChanged);
  EXPECT_EQ(restartOpened, 1);
}

// Every file of the settings store, as one text.
std::string StoreText(const std::string& dir) {
  std::string text;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream file(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text += bytes.str();
  }
  return text;
}

// Judges the first label whose text equals note; a missing note is recorded as a non-fatal failure
// and counts as hidden.
bool NoteShown(const CPreferencesDlg& dialog, const char* note) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == note) return label->isVisibleTo(&dialog);
  }
  ADD_FAILURE() << "no note " << note;
  return false;
}

// A password changed in the nested dialog is set and saved as soon as that dialog closes, survives
// cancelling the preferences, and can only be read back under the same machine key.
TEST_F(PreferencesDialogTest, ChangedPasswordIsStoredEncryptedAtOnceAndKeptOnCancel) {
  // The machine key is process-wide state, so it is saved here and restored at the end.
  const std::string savedKey = App().machineKey;
  App().machineKey = MachineKeyFromIdentity("uuid:preferences-test");
  Preferences prefs;
  bool changeAnswered = false;
  // Answers the nested change-password dialog; both text boxes get the same text before OK.
  const auto answerChange = [&changeAnswered] {
    auto* dialog = qobject_cast<CChangePasswordDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Change Network Password.");
    EXPECT_FALSE(Control<QLineEdit>(*dialog, 1063)->isEnabled());
    Control<QLineEdit>(*dialog, 1065)->setText("s3cret gate");
    Control<QLineEdit>(*dialog, 1066)->setText("s3cret gate");
    Control<QPushButton>(*dialog, 1)->click();
    changeAnswered = true;
  };
  const PreferencesDialogResult result = RunAndAnswer(prefs, [&answerChange](CPreferencesDlg& dialog) {
    // Empty passwords refuse what they guard, and the dialog says so beside the boxes.
    EXPECT_TRUE(NoteShown(dialog, CPreferencesDlg::kNoNetworkPasswordNote));
    // The image password note only appears once the box it belongs to is ticked.
    EXPECT_FALSE(NoteShown(dialog, CPreferencesDlg::kNoImagePasswordNote));
    Control<QCheckBox>(dialog, 1106)->setChecked(true);
    EXPECT_TRUE(NoteShown(dialog, CPreferencesDlg::kNoImagePasswordNote));
    // Queued before the click, because the click opens a modal dialog and does not return until
    // that dialog is answered.
    QTimer::singleShot(0, answerChange);
    Control<QPushButton>(dialog, 1109)->click();
    // Once a network password exists, its note hides.
    EXPECT_FALSE(NoteShown(dialog, CPreferencesDlg::kNoNetworkPasswordNote));
    dialog.reject();
  });
  EXPECT_TRUE(changeAnswered);
  EXPECT_FALSE(result.accepted);
  EXPECT_TRUE(result.passwordsChanged);
  EXPECT_EQ(passwords_.network, "s3cret gate");
  // Not in the result because cancelling drops the ticked box, while the password itself stays
  // saved.
  EXPECT_FALSE(prefs.networkSecurity);  // the cancelled box is not taken

  StationPasswords loaded;
  LoadPasswords(loaded);
  EXPECT_EQ(loaded.network, "s3cret gate");
  EXPECT_EQ(loaded.shell, "");
  // The value name is in the store in plain text, but no part of the password is, so it was
  // written encrypted.
  const std::string store = StoreText(settingsDir_.Path());
  EXPECT_NE(store.find("\"NetworkPswd\"=\""), std::string::npos);
  EXPECT_EQ(store.find("s3cret"), std::string::npos);

  // Under another machine's key the stored password reads as empty.
  App().machineKey = MachineKeyFromIdentity("uuid:another-machine");
  // The same store read under a different machine key yields an empty network password.
  LoadPasswords(loaded);
  EXPECT_EQ(loaded.network, "");
  App().machineKey = savedKey;
}

}  // namespace
}  // namespace korvan
