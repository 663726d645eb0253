#pragma once
// "FTP Capture Device" (dialog 224): the server, the login, the remote picture and the refresh.
#include <QDialog>

#include "capture/ftp_image_settings.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace korvan {

class CFtpCaptureDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 670;

  explicit CFtpCaptureDialog(const FtpImageSettings& settings, QWidget* parent = nullptr);

  // The settings given to the dialog with the edits made in it.
  FtpImageSettings EditedSettings() const;

  // Runs the dialog; on "OK" true with the edits stored in `settings`.
  static bool Run(FtpImageSettings& settings, QWidget* parent);

 private:
  // The interval edits only mean something while "At times" is chosen; the firewall host only
  // with the firewall.
  void EnableDependents();
  void accept() override;

  FtpImageSettings settings_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLineEdit* user_;
  QLineEdit* password_;
  QCheckBox* useFirewall_;
  QLineEdit* firewallHost_;
  QCheckBox* passive_;
  QCheckBox* disconnectAfter_;
  QLineEdit* remoteDir_;
  QLineEdit* remoteFile_;
  QCheckBox* deleteAfterLoad_;
  QRadioButton* continuous_;
  QRadioButton* atTimes_;
  QSpinBox* seconds_;
  QSpinBox* milliseconds_;
};

}  // namespace korvan
