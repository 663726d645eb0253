#pragma once
// "Preferences": what the station does at start, which servers run, shell and image protection,
// the computer restart switch and the station's name and description.
#include <QDialog>
#include <functional>

#include "station/preferences.h"

class QCheckBox;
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
};

class CPreferencesDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 620;
  static constexpr int kMinRings = 1;
  static constexpr int kMaxRings = 20;

  explicit CPreferencesDlg(const Preferences& prefs, PreferencesDialogHooks hooks = {},
                           QWidget* parent = nullptr);

  // The values given to the dialog with the edits made in it.
  Preferences EditedPreferences() const;
  bool WebSettingsChanged() const { return webSettingsChanged_; }

  // Runs the dialog; on "OK" stores the edits in `prefs` and writes them to the settings store.
  // Starting and stopping the servers is left to the caller, which compares old and new values.
  static PreferencesDialogResult Run(Preferences& prefs, QWidget* parent,
                                     PreferencesDialogHooks hooks = {});

 private:
  void UpdateEnabling();

  Preferences prefs_;
  PreferencesDialogHooks hooks_;
  bool webSettingsChanged_ = false;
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
  QSpinBox* rings_;
};

}  // namespace korvan
