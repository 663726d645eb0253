#pragma once
// "FTP Capture Device" (dialog 224): the server, the login, the remote picture and the refresh.
#include <QDialog>

#include "capture/ftp_image_settings.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace korvan {

class CRefreshTypeGroup;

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
  // The firewall host only means something with the firewall.
  void EnableFirewallHost();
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
  CRefreshTypeGroup* refresh_;
};

}  // namespace korvan
