#pragma once
// "Preferences": what the station does at start, which servers run, shell and image protection,
// the computer restart switch and the station's name and description.
#include <QDialog>
#include <functional>

#include "station/passwords.h"
#include "station/preferences.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvan {

// Settings dialogs reached from this one; a missing one leaves its "Settings" button disabled.
struct PreferencesDialogHooks {
  // HTTP Server Settings; true when it stored changed values.
  std::function<bool(QWidget* parent)> httpSettings;
  // Computer Restart settings.
  std::function<void(QWidget* parent)> restartSettings;
};

struct PreferencesDialogResult {
  bool accepted = false;
  bool changed = false;             // some value of the section differs from before
  bool webSettingsChanged = false;  // the HTTP Server Settings stored new values
  bool passwordsChanged = false;    // a password was changed (and stored at once)
};

class CPreferencesDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 620;
  static constexpr int kMinRings = 1;
  static constexpr int kMaxRings = 20;

  // The captions of the password dialogs, by "Change pswd" button.
  static constexpr const char* kShellCaption = "Change Shell Password.";
  static constexpr const char* kImageCaption = "Change Image Password.";
  static constexpr const char* kNetworkCaption = "Change Network Password.";
  static constexpr const char* kDtmfCaption = "Change DTMF Password.";
  // Told beside the boxes whose remote side refuses everything while its password is empty.
  static constexpr const char* kNoNetworkPasswordNote =
      "Remote commands are refused while the network password is empty.";
  static constexpr const char* kNoImagePasswordNote =
      "Pictures are refused while the image password is empty.";

  CPreferencesDlg(const Preferences& prefs, StationPasswords passwords,
                  PreferencesDialogHooks hooks = {}, QWidget* parent = nullptr);

  // The values given to the dialog with the edits made in it.
  Preferences EditedPreferences() const;
  bool WebSettingsChanged() const { return webSettingsChanged_; }
  // The passwords with the changes made through the "Change pswd" buttons (each stored at once).
  const StationPasswords& Passwords() const { return passwords_; }
  bool PasswordsChanged() const { return passwordsChanged_; }

  // Runs the dialog; on "OK" stores the edits in `prefs` and writes them to the settings store.
  // A password changed with its "Change pswd" button is stored at once and lands in `passwords`
  // even when the dialog is then cancelled, so that the station never acts on another password
  // than the one it keeps. Starting and stopping the servers is left to the caller, which
  // compares old and new values.
  static PreferencesDialogResult Run(Preferences& prefs, StationPasswords& passwords,
                                     QWidget* parent, PreferencesDialogHooks hooks = {});

 private:
  void UpdateEnabling();
  void ChangePassword(PasswordKind kind, const char* caption);

  Preferences prefs_;
  StationPasswords passwords_;
  PreferencesDialogHooks hooks_;
  bool webSettingsChanged_ = false;
  bool passwordsChanged_ = false;
  QLineEdit* name_;
  QLineEdit* description_;
  QCheckBox* autoStart_;
  QCheckBox* autoLive_;
  QCheckBox* autoHide_;
  QCheckBox* autoAlarming_;
  QCheckBox* webServer_;
  QCheckBox* networkControl_;
  QCheckBox* networkSecurity_;
  QCheckBox* polling_;
  QSpinBox* pollingPort_;
  QCheckBox* shellSecurity_;
  QCheckBox* restartComputer_;
  QCheckBox* phoneControl_;
  QPushButton* dtmfPassword_;
  QSpinBox* rings_;
  QLabel* networkNote_;
  QLabel* imageNote_;
};

}  // namespace korvan
