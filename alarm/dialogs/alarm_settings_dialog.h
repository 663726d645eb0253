#pragma once
// "Alarm Settings": the window of the alarm sequence. Created hidden at start-up and kept for
// the whole run; showing it copies the settings into the controls, "Close" (or the close box)
// stores them, writes the "Alarm" section and hides it again. It also shows the progress log
// live and holds the switches of the notification channels.
#include <QDialog>
#include <functional>
#include <vector>

#include "alarm/alarm_settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace korvan {

class CAlarmLog;
class CAlarmSequencer;
class IAlarmChannelSwitch;

class CAlarmSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 640;
  static constexpr const char* kTitle = "Alarm Settings";

  CAlarmSettingsDialog(CAlarmSequencer& sequencer, CAlarmLog& log, QWidget* parent = nullptr);
  ~CAlarmSettingsDialog() override;

  // What the main window lends the window; set them before showing it. A button whose action
  // is unset stays disabled.
  std::function<void()> openMasking;      // "Masking"
  std::function<void()> openSensitivity;  // "Sensitivity"
  std::function<void()> openSchedule;     // "Schedule" (detection schedule)
  // The processing thread's detection switch: read when the window opens and when it saves,
  // set at once by the "Disable detection" / "Enable detection" button.
  std::function<bool()> detectionEnabled;
  std::function<void(bool)> setDetectionEnabled;
  // The window was closed; `smallImageChanged` when "Use scaled image" changed.
  std::function<void(bool smallImageChanged)> closed;
  // The channels' own settings dialogs; the switches are read again after each.
  std::function<void()> openPhoneSettings;
  std::function<void()> openMailSettings;
  std::function<void()> openFtpSettings;
  std::function<void()> openSoundSettings;
  std::function<void()> openDialUpSettings;
  std::function<void()> openScriptSettings;

  // Stores the controls into the sequencer's settings, saves them and hides the window.
  void CloseWindow();
  // The settings as edited in the controls.
  AlarmSettings EditedSettings() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  struct ChannelRow {
    QCheckBox* enable = nullptr;
    QPushButton* settings = nullptr;
    IAlarmChannelSwitch* (*channel)(const CAlarmSequencer&) = nullptr;
    std::function<void()> CAlarmSettingsDialog::*open = nullptr;
  };

  void BuildChannels(QGroupBox* group);
  void LoadControls();
  void ReadChannelSwitches();
  void UpdateEnabling();
  void UpdateToggleTexts();
  void ToggleAlarming();
  void ToggleDetection();
  void AddLogLine(const QString& line);
  void ClearLog();

  CAlarmSequencer& sequencer_;
  CAlarmLog& log_;
  int logListener_ = 0;
  bool disableAll_ = false;
  bool detectionOn_ = true;
  bool smallImageShown_ = false;

  std::vector<ChannelRow> channels_;
  QRadioButton* oneModem_;
  QRadioButton* twoModems_;
  QRadioButton* margin_;
  QRadioButton* continueAlarm_;
  QSpinBox* marginTime_;
  QCheckBox* alarmOnce_;
  QPushButton* init_;
  QPushButton* toggleAlarming_;
  QPushButton* masking_;
  QPushButton* sensitivity_;
  QPushButton* schedule_;
  QPushButton* toggleDetection_;
  QCheckBox* smallImage_;
  QCheckBox* downcount_;
  QSpinBox* downTime_;
  QCheckBox* minimum_;
  QSpinBox* minimumLength_;
  QCheckBox* screenSaver_;
  QCheckBox* sendIp_;
  QCheckBox* sendAlways_;
  QSpinBox* aliveTime_;
  QLineEdit* korvanUrl_;
  QLineEdit* relativUrl_;
  QCheckBox* proxyUse_;
  QLineEdit* proxyServer_;
  QListWidget* logList_;
};

}  // namespace korvan
