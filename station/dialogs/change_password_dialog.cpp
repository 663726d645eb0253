/*
 * Dialog asking for the current password, a new one and its confirmation. The Change button runs
 * TryChange, which closes the dialog only when every check passes. Run builds the dialog with the
 * caller's password as the current one and copies the new one back only on acceptance.
 */
#include "station/dialogs/change_password_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "station/passwords.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

QLineEdit* MakePasswordEdit(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(ControlName(id));
  // Masks what is typed, and the length limit keeps entries within kMaxPasswordLength.
  edit->setEchoMode(QLineEdit::Password);
  edit->setMaxLength(static_cast<int>(kMaxPasswordLength));
  edit->setMinimumWidth(220);
  return edit;
}

bool AllDigits(const std::string& text) {
  // An empty text counts as all digits, so an empty new password passes the digit check.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Passwords are compared and returned as UTF-8 bytes.
std::string Utf8(const QLineEdit* edit) { return edit->text().toUtf8().toStdString(); }

}  // namespace

CChangePasswordDlg::CChangePasswordDlg(std::string current, const std::string& caption,
                                       bool digitsOnly, QWidget* parent)
    : QDialog(parent), current_(std::move(current)), digitsOnly_(digitsOnly) {
  setWindowTitle(QStringLiteral("Change password"));
  entered_ = MakePasswordEdit(this, 1063);
  newPassword_ = MakePasswordEdit(this, 1065);
  confirm_ = MakePasswordEdit(this, 1066);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Enter password:"), entered_);
  form->addRow(QStringLiteral("New password:"), newPassword_);
  form->addRow(QStringLiteral("Confirm:"), confirm_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addSpacing(6);
  const DialogButtons buttons = MakeDialogButtons(this);
  buttons.ok->setText(QStringLiteral("Change"));
  // "Change" checks before it closes.
  disconnect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(buttons.ok, &QPushButton::clicked, this, [this] { TryChange(); });
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  LocaliseDialog(this, *App().textTable);
  // The caption is the caller's, given after the fixed texts were translated.
  setWindowTitle(QString::fromStdString(Translate(caption, "Dialog")));
  // Without a current password there is nothing to enter.
  entered_->setEnabled(!current_.empty());
  (current_.empty() ? newPassword_ : entered_)->setFocus();
}

std::string CChangePasswordDlg::NewPassword() const { return Utf8(newPassword_); }

void CChangePasswordDlg::TryChange() {
  const std::string entered = Utf8(entered_);
  const std::string fresh = Utf8(newPassword_);
  const std::string confirmation = Utf8(confirm_);
  const char* refusal = nullptr;
  unsigned icon = kMbIconWarning;
  // The digit check runs first and uses the error icon. When several checks fail, only the first
  // refusal is shown. With no current password the disabled field stays empty and equals
  // `current_`.
  if (digitsOnly_ && (!AllDigits(fresh) || !AllDigits(confirmation))) {
    refusal = kNotDigitsMessage;
    icon = kMbIconError;
  } else if (entered != current_) {
    refusal = kIncorrectMessage;
  } else if (fresh != confirmation) {
    refusal = kNotMatchingMessage;
  }
  if (refusal != nullptr) {
    ShowMessage(refusal, kMbOk | icon, true);
    return;
  }
  // Accepting ends exec in Run with Accepted, which is when the new password is taken.
  accept();
}

bool CChangePasswordDlg::Run(std::string& password, const std::string& caption, bool digitsOnly,
                             QWidget* parent) {
  CChangePasswordDlg dialog(password, caption, digitsOnly, parent);
  // Cancel or closing the window leaves `password` untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  password = dialog.NewPassword();
  return true;
}

}  // namespace korvan
