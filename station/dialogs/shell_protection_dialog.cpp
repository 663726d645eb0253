/*
 * Asks for the shell password in a small fixed-size dialog and checks it against the stored one.
 * Ask builds the dialog, pulls it in front of every window, runs it modally and compares the entry
 * only after OK.
 */
#include "station/dialogs/shell_protection_dialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "station/passwords.h"
#include "support/korvan_app.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CShellProtectionDlg::CShellProtectionDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Shell Protection"));
  password_ = new QLineEdit(this);
  password_->setObjectName(ControlName(1063));
  password_->setEchoMode(QLineEdit::Password);
  // Typing is capped at the same kMaxPasswordLength that LoadPasswords keeps stored passwords
  // within.
  password_->setMaxLength(static_cast<int>(kMaxPasswordLength));
  password_->setMinimumWidth(220);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Enter password:"), password_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(MakeDialogButtons(this).row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  password_->setFocus();

  // Called once every widget and caption exists, so it sees all the text set above.
  LocaliseDialog(this, *App().textTable);
}

std::string CShellProtectionDlg::Entered() const {
  // Converted to UTF-8 so the comparison with the stored std::string is byte for byte.
  return password_->text().toUtf8().toStdString();
}

bool CShellProtectionDlg::Ask(const std::string& stored, QWidget* parent) {
  CShellProtectionDlg dialog(parent);
  // The station may be hidden in the tray: the question must not end up behind other windows.
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.setWindowModality(Qt::ApplicationModal);
  // Shown, raised and activated before exec so the question gets the front and the keyboard focus.
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  // Cancel or closing the window gives false even when the typed text would match.
  return dialog.exec() == QDialog::Accepted && dialog.Entered() == stored;
}

}  // namespace korvan
