/*
 * Shows a notice that the window is going into the tray and keeps the user's "don't show again"
 * choice in the application's settings section. RunUnlessSuppressed first asks Suppressed, then
 * runs the modal dialog and writes the value only after OK with the box ticked. Suppressed reads
 * that value back on every later call, so a stored value ends the notice for good.
 */
#include "station/dialogs/tray_notice_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "support/qt/dialog_buttons.h"
#include "station/qt/tray_icon.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CTrayNoticeDlg::CTrayNoticeDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Attention"));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("picture"));
  picture->setPixmap(ProgramIcon().pixmap(48, 48));
  picture->setAlignment(Qt::AlignTop);
  auto* text = new QLabel(QStringLiteral("The program will be minimized into tray bar."), this);
  text->setObjectName(QStringLiteral("ctl1179"));
  text->setWordWrap(true);
  text->setMinimumWidth(300);
  dontShow_ = new QCheckBox(QStringLiteral("Don't show me this message again"), this);
  dontShow_->setObjectName(QStringLiteral("ctl1169"));

  auto* message = new QVBoxLayout;
  message->addWidget(text);
  message->addSpacing(10);
  message->addWidget(dontShow_);
  auto* body = new QHBoxLayout;
  body->setSpacing(14);
  body->addWidget(picture, 0, Qt::AlignTop);
  body->addLayout(message, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addSpacing(8);
  const DialogButtons buttons = MakeDialogButtons(this, false);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Focus starts on OK, so Enter closes the notice without ticking the box.
  buttons.ok->setFocus();

  LocaliseDialog(this, *App().textTable);
}

bool CTrayNoticeDlg::DontShowAgain() const { return dontShow_->isChecked(); }

bool CTrayNoticeDlg::Suppressed() {
  CSettingsKey key;
  // A section that cannot be opened counts as not suppressed, so the notice is still shown.
  if (OpenSettingsSection(key, App().appTitle, {}) != kSettingsOk) return false;
  std::uint32_t number = 0;
  std::string text;
  // Only the presence of the value matters and its content is never read: a stored 0 suppresses
  // just as a 1 does.
  return key.QueryDword(kSuppressValue, number) == kSettingsOk ||
         key.QueryString(kSuppressValue, text, sizeof(std::uint32_t)) == kSettingsOk;
}

void CTrayNoticeDlg::RunUnlessSuppressed(QWidget* parent) {
  if (Suppressed()) return;
  CTrayNoticeDlg notice(parent);
  if (notice.exec() != QDialog::Accepted || !notice.DontShowAgain()) return;
  CSettingsKey key;
  // A failure to create the section or to write the value is not reported, and the notice then
  // shows again next time.
  if (CreateSettingsSection(key, App().appTitle, {}) == kSettingsOk) {
    key.SetDword(kSuppressValue, 1);
  }
}

}  // namespace korvan
