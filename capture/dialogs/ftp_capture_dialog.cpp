/*
 * Builds a modal Qt dialog for FtpImageSettings: a form with the server, port, login, firewall,
 * transfer options, remote path and file, and deletion, followed by a CRefreshTypeGroup. It works
 * on a copy taken at construction. EditedSettings reads the controls back onto that copy, the
 * overridden accept checks the result before the dialog closes, and Run copies the result to the
 * caller only after acceptance. The firewall host edit is enabled only while its check box is set,
 * and a toggled connection keeps the two in step.
 */
#include "capture/dialogs/ftp_capture_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "capture/dialogs/refresh_type_group.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr int kMaxSeconds = 4000;

}  // namespace

CFtpCaptureDialog::CFtpCaptureDialog(const FtpImageSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("FTP Capture Device"));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;

  host_ = MakeLineEdit(this, 1000, settings.host, kMaxFtpHost);
  host_->setMinimumWidth(260);
  form->addRow(QStringLiteral("Host:"), host_);
  port_ = MakeSpinBox(this, 1007, 65535, static_cast<int>(settings.port));
  form->addRow(QStringLiteral("Port:"), port_);
  user_ = MakeLineEdit(this, 1001, settings.user, kMaxFtpUser);
  form->addRow(QStringLiteral("User:"), user_);
  password_ = MakeLineEdit(this, 1063, settings.password, kMaxFtpPassword);
  // The password is masked on screen only; EditedSettings still reads its full text.
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Password:"), password_);
  useFirewall_ = MakeCheckBox(this, 1015, "Use firewall:", settings.useFirewall);
  firewallHost_ = MakeLineEdit(this, 1173, settings.firewallHost, kMaxFtpHost);
  // The check box takes the label cell, so the firewall host sits on the same row as the box that
  // switches it.
  form->addRow(useFirewall_, firewallHost_);
  passive_ = MakeCheckBox(this, 1008, "Passive mode", settings.passive);
  form->addRow(passive_);
  disconnectAfter_ = MakeCheckBox(this, 1177, "Disconnect after downloaded", settings.disconnectAfter);
  form->addRow(disconnectAfter_);
  remoteDir_ = MakeLineEdit(this, 1005, settings.remoteDir, kMaxFtpDir);
  form->addRow(QStringLiteral("Remote path:"), remoteDir_);
  remoteFile_ = MakeLineEdit(this, 1126, settings.remoteFile, kMaxFtpFile);
  form->addRow(QStringLiteral("Image file name:"), remoteFile_);
  deleteAfterLoad_ = MakeCheckBox(this, 1172, "Delete file after it was donwloaded", settings.deleteAfterLoad);
  form->addRow(deleteAfterLoad_);
  layout->addLayout(form);

  refresh_ = new CRefreshTypeGroup(settings.refreshType == FtpRefreshType::kAtTimes, settings.refreshMs,
                                   kMaxSeconds, this);
  layout->addWidget(refresh_);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  host_->setFocus();
  // The direct call after connecting sets the starting state, because toggled fires only on a
  // later change of the box.
  connect(useFirewall_, &QCheckBox::toggled, this, [this] { EnableFirewallHost(); });
  EnableFirewallHost();
  LocaliseDialog(this, *App().textTable);
}

void CFtpCaptureDialog::EnableFirewallHost() {
  firewallHost_->setEnabled(useFirewall_->isChecked());
}

// Checks the edits before Qt closes the dialog. The early return keeps the dialog open with the
// user's input, so it can be corrected.
void CFtpCaptureDialog::accept() {
  // A line break would end an FTP command early; such a name is refused, not stored.
  if (!FtpNamesAreSafe(EditedSettings())) {
    ShowMessage("A name may not hold a line break.", kMbOk | kMbIconWarning, true);
    return;
  }
  QDialog::accept();
}

FtpImageSettings CFtpCaptureDialog::EditedSettings() const {
  FtpImageSettings edited = settings_;
  // Only the two host names are trimmed of surrounding blanks; user, password and remote names are
  // kept exactly as typed.
  edited.host = host_->text().trimmed().toStdString();
  edited.port = static_cast<std::uint32_t>(port_->value());
  edited.user = user_->text().toStdString();
  edited.password = password_->text().toStdString();
  edited.useFirewall = useFirewall_->isChecked();
  edited.firewallHost = firewallHost_->text().trimmed().toStdString();
  edited.passive = passive_->isChecked();
  edited.disconnectAfter = disconnectAfter_->isChecked();
  edited.remoteDir = remoteDir_->text().toStdString();
  edited.remoteFile = remoteFile_->text().toStdString();
  edited.deleteAfterLoad = deleteAfterLoad_->isChecked();
  // Refresh types other than the two the group can show are never written back.
  edited.refreshType = refresh_->AtTimes() ? FtpRefreshType::kAtTimes : FtpRefreshType::kContinuous;
  edited.refreshMs = refresh_->IntervalMs();
  return edited;
}

bool CFtpCaptureDialog::Run(FtpImageSettings& settings, QWidget* parent) {
  CFtpCaptureDialog dialog(settings, parent);
  // Cancel or closing the window leaves `settings` untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  return true;
}

}  // namespace korvan
