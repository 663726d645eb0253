#include "capture/dialogs/ftp_capture_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr int kMaxSeconds = 4000;
constexpr int kMaxMilliseconds = 1000;

QLineEdit* MakeEdit(QWidget* parent, const char* objectName, const std::string& text, std::size_t maxLength) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const char* objectName, const char* text, bool checked) {
  auto* check = new QCheckBox(QString::fromLatin1(text), parent);
  check->setObjectName(QString::fromLatin1(objectName));
  check->setChecked(checked);
  return check;
}

QSpinBox* MakeSpin(QWidget* parent, const char* objectName, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(objectName));
  spin->setRange(0, maximum);
  spin->setValue(std::clamp(value, 0, maximum));
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

}  // namespace

CFtpCaptureDialog::CFtpCaptureDialog(const FtpImageSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("FTP Capture Device"));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;

  host_ = MakeEdit(this, "ctl1000", settings.host, kMaxFtpHost);
  host_->setMinimumWidth(260);
  form->addRow(QStringLiteral("Host:"), host_);
  port_ = MakeSpin(this, "ctl1007", 65535, static_cast<int>(settings.port));
  form->addRow(QStringLiteral("Port:"), port_);
  user_ = MakeEdit(this, "ctl1001", settings.user, kMaxFtpUser);
  form->addRow(QStringLiteral("User:"), user_);
  password_ = MakeEdit(this, "ctl1063", settings.password, kMaxFtpPassword);
  password_->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("Password:"), password_);
  useFirewall_ = MakeCheck(this, "ctl1015", "Use firewall:", settings.useFirewall);
  firewallHost_ = MakeEdit(this, "ctl1173", settings.firewallHost, kMaxFtpHost);
  form->addRow(useFirewall_, firewallHost_);
  passive_ = MakeCheck(this, "ctl1008", "Passive mode", settings.passive);
  form->addRow(passive_);
  disconnectAfter_ = MakeCheck(this, "ctl1177", "Disconnect after downloaded", settings.disconnectAfter);
  form->addRow(disconnectAfter_);
  remoteDir_ = MakeEdit(this, "ctl1005", settings.remoteDir, kMaxFtpDir);
  form->addRow(QStringLiteral("Remote path:"), remoteDir_);
  remoteFile_ = MakeEdit(this, "ctl1126", settings.remoteFile, kMaxFtpFile);
  form->addRow(QStringLiteral("Image file name:"), remoteFile_);
  deleteAfterLoad_ = MakeCheck(this, "ctl1172", "Delete file after it was donwloaded", settings.deleteAfterLoad);
  form->addRow(deleteAfterLoad_);
  layout->addLayout(form);

  auto* refresh = new QGroupBox(QStringLiteral(" Refresh type "), this);
  auto* refreshLayout = new QHBoxLayout(refresh);
  auto* choices = new QVBoxLayout;
  continuous_ = new QRadioButton(QStringLiteral("Continuous"), refresh);
  continuous_->setObjectName(QStringLiteral("ctl1169"));
  atTimes_ = new QRadioButton(QStringLiteral("At times"), refresh);
  atTimes_->setObjectName(QStringLiteral("ctl1170"));
  (settings.refreshType == FtpRefreshType::kAtTimes ? atTimes_ : continuous_)->setChecked(true);
  choices->addWidget(continuous_);
  choices->addWidget(atTimes_);
  refreshLayout->addLayout(choices);
  // Both edits show the one interval: whole seconds and the milliseconds beyond them.
  seconds_ = MakeSpin(refresh, "ctl1175", kMaxSeconds, static_cast<int>(settings.refreshMs / 1000));
  milliseconds_ = MakeSpin(refresh, "ctl1174", kMaxMilliseconds, static_cast<int>(settings.refreshMs % 1000));
  refreshLayout->addWidget(seconds_);
  refreshLayout->addWidget(new QLabel(QStringLiteral("sec"), refresh));
  refreshLayout->addWidget(milliseconds_);
  refreshLayout->addWidget(new QLabel(QStringLiteral("msec"), refresh));
  refreshLayout->addStretch(1);
  layout->addWidget(refresh);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  host_->setFocus();
  connect(atTimes_, &QRadioButton::toggled, this, [this] { EnableDependents(); });
  connect(useFirewall_, &QCheckBox::toggled, this, [this] { EnableDependents(); });
  EnableDependents();
  LocaliseDialog(this, *App().textTable);
}

void CFtpCaptureDialog::EnableDependents() {
  seconds_->setEnabled(atTimes_->isChecked());
  milliseconds_->setEnabled(atTimes_->isChecked());
  firewallHost_->setEnabled(useFirewall_->isChecked());
}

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
  edited.refreshType = atTimes_->isChecked() ? FtpRefreshType::kAtTimes : FtpRefreshType::kContinuous;
  edited.refreshMs = static_cast<std::uint32_t>(milliseconds_->value()) +
                     static_cast<std::uint32_t>(seconds_->value()) * 1000;
  return edited;
}

bool CFtpCaptureDialog::Run(FtpImageSettings& settings, QWidget* parent) {
  CFtpCaptureDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  return true;
}

}  // namespace korvan
