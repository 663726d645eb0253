#pragma once
// "Upload Settings" (dialog 158): the FTP server of the alarm upload and its login, the remote
// directories of the pictures and the web files, and the continuous upload. Check boxes enable
// their dependent fields at once and when the dialog opens.
#include <QDialog>

#include "notify/ftp_upload_settings.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace korvan {

class CFtpUploadChannel;

class CUploadSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Upload Settings";
  static constexpr int kIntervalStep = 100;
  // The help page of the alarm notifications, which the mail and dial-up settings share.
  static constexpr int kHelpTopic = 640;

  explicit CUploadSettingsDialog(const FtpUploadSettings& settings, QWidget* parent = nullptr);

  // The settings given to the dialog with the edits made in it.
  FtpUploadSettings EditedSettings() const;

  // Runs the dialog for `channel`; on "OK" the channel takes the edits and stores them (the
  // password encrypted), and the result is true.
  static bool Edit(CFtpUploadChannel& channel, QWidget* parent);

 private:
  void UpdateEnabling();
  void accept() override;

  FtpUploadSettings settings_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* passive_;
  QCheckBox* useFirewall_;
  QLineEdit* proxyServer_;
  QCheckBox* secure_;
  QLineEdit* caFile_;
  QCheckBox* uploadJpegs_;
  QLineEdit* jpegDir_;
  QCheckBox* uploadEvents_;
  QLineEdit* webDir_;
  QCheckBox* removeFirst_;
  QCheckBox* continuous_;
  QSpinBox* interval_;
  QCheckBox* sameName_;
  QLineEdit* sameNameText_;
  QCheckBox* series_;
  QSpinBox* seriesSize_;
};

}  // namespace korvan
