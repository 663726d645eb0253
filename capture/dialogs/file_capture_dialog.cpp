/*
 * Builds a modal Qt dialog that edits a copy of FileImageSettings: the picture file name, deletion
 * after loading, and a CRefreshTypeGroup for the refresh mode and interval. The constructor only
 * fills the controls from the given settings. EditedSettings reads the controls back onto that
 * copy, and Run ties the two together, writing to the caller's settings only when the dialog is
 * accepted.
 */
#include "capture/dialogs/file_capture_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "capture/dialogs/refresh_type_group.h"
#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr int kMaxSeconds = 60000;

}  // namespace

CFileCaptureDialog::CFileCaptureDialog(const FileImageSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("File Capture Device"));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  auto* access = new QGroupBox(QStringLiteral("Image access"), this);
  auto* accessLayout = new QVBoxLayout(access);

  auto* nameLabel = new QLabel(QStringLiteral("Image file name:"), access);
  fileName_ = new QLineEdit(QString::fromStdString(settings.fileName), access);
  fileName_->setObjectName(QStringLiteral("ctl1126"));
  // Typing is capped at kMaxPictureFileName characters.
  fileName_->setMaxLength(static_cast<int>(kMaxPictureFileName));
  fileName_->setMinimumWidth(300);
  nameLabel->setBuddy(fileName_);
  accessLayout->addWidget(nameLabel);
  accessLayout->addWidget(fileName_);

  deleteAfterLoad_ = new QCheckBox(QStringLiteral("Delete file after it was loaded"), access);
  deleteAfterLoad_->setObjectName(QStringLiteral("ctl1172"));
  deleteAfterLoad_->setChecked(settings.deleteAfterLoad);
  accessLayout->addWidget(deleteAfterLoad_);

  // The group starts in its "at times" mode only for kAtTimes and shows every other refresh type
  // as continuous; EditedSettings maps the group back to one of those two.
  refresh_ = new CRefreshTypeGroup(settings.refreshType == FileRefreshType::kAtTimes, settings.refreshMs,
                                   kMaxSeconds, access);
  accessLayout->addWidget(refresh_);
  layout->addWidget(access);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);

  // The tab order passes through the refresh group's first and last controls, so the keyboard path
  // follows the layout down to OK and then Cancel.
  setTabOrder(fileName_, deleteAfterLoad_);
  setTabOrder(deleteAfterLoad_, refresh_->FirstControl());
  setTabOrder(refresh_->LastControl(), buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  fileName_->setFocus();

  // Translated last, once every control has been created.
  LocaliseDialog(this, *App().textTable);
}

FileImageSettings CFileCaptureDialog::EditedSettings() const {
  // Starts from the copy taken at construction, so any field this dialog does not show passes
  // through unchanged.
  FileImageSettings edited = settings_;
  edited.fileName = fileName_->text().toStdString();
  edited.deleteAfterLoad = deleteAfterLoad_->isChecked();
  edited.refreshType = refresh_->AtTimes() ? FileRefreshType::kAtTimes : FileRefreshType::kContinuous;
  edited.refreshMs = refresh_->IntervalMs();
  return edited;
}

bool CFileCaptureDialog::Run(FileImageSettings& settings, QWidget* parent) {
  CFileCaptureDialog dialog(settings, parent);
  // Cancel or closing the window leaves `settings` untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  return true;
}

}  // namespace korvan
