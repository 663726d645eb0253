#include "capture/dialogs/file_capture_dialog.h"

#include <QCheckBox>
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
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr int kMaxSeconds = 60000;
constexpr int kMaxMilliseconds = 1000;

QSpinBox* MakeSpin(QWidget* parent, const char* objectName, int maximum, int value) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(objectName));
  spin->setRange(0, maximum);
  spin->setValue(value);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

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
  fileName_->setMaxLength(static_cast<int>(kMaxPictureFileName));
  fileName_->setMinimumWidth(300);
  nameLabel->setBuddy(fileName_);
  accessLayout->addWidget(nameLabel);
  accessLayout->addWidget(fileName_);

  deleteAfterLoad_ = new QCheckBox(QStringLiteral("Delete file after it was loaded"), access);
  deleteAfterLoad_->setObjectName(QStringLiteral("ctl1172"));
  deleteAfterLoad_->setChecked(settings.deleteAfterLoad);
  accessLayout->addWidget(deleteAfterLoad_);

  auto* refresh = new QGroupBox(QStringLiteral(" Refresh type "), access);
  auto* refreshLayout = new QHBoxLayout(refresh);
  auto* choices = new QVBoxLayout;
  continuous_ = new QRadioButton(QStringLiteral("Continuous"), refresh);
  continuous_->setObjectName(QStringLiteral("ctl1169"));
  atTimes_ = new QRadioButton(QStringLiteral("At times"), refresh);
  atTimes_->setObjectName(QStringLiteral("ctl1170"));
  (settings.refreshType == FileRefreshType::kAtTimes ? atTimes_ : continuous_)->setChecked(true);
  choices->addWidget(continuous_);
  choices->addWidget(atTimes_);
  refreshLayout->addLayout(choices);
  refreshLayout->addSpacing(12);

  // Both edits show the one interval: whole seconds and the milliseconds beyond them.
  const auto seconds = static_cast<int>(std::min<std::uint32_t>(settings.refreshMs / 1000, kMaxSeconds));
  seconds_ = MakeSpin(refresh, "ctl1175", kMaxSeconds, seconds);
  milliseconds_ = MakeSpin(refresh, "ctl1174", kMaxMilliseconds,
                           static_cast<int>(settings.refreshMs % 1000));
  auto* interval = new QHBoxLayout;
  interval->addWidget(seconds_);
  interval->addWidget(new QLabel(QStringLiteral("sec"), refresh));
  interval->addSpacing(8);
  interval->addWidget(milliseconds_);
  interval->addWidget(new QLabel(QStringLiteral("msec"), refresh));
  refreshLayout->addLayout(interval);
  refreshLayout->addStretch(1);
  accessLayout->addWidget(refresh);
  layout->addWidget(access);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);

  setTabOrder(fileName_, deleteAfterLoad_);
  setTabOrder(deleteAfterLoad_, continuous_);
  setTabOrder(continuous_, atTimes_);
  setTabOrder(atTimes_, seconds_);
  setTabOrder(seconds_, milliseconds_);
  setTabOrder(milliseconds_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  fileName_->setFocus();

  connect(atTimes_, &QRadioButton::toggled, this, [this] { EnableInterval(); });
  EnableInterval();
  LocaliseDialog(this, *App().textTable);
}

void CFileCaptureDialog::EnableInterval() {
  const bool atTimes = atTimes_->isChecked();
  seconds_->setEnabled(atTimes);
  milliseconds_->setEnabled(atTimes);
}

FileImageSettings CFileCaptureDialog::EditedSettings() const {
  FileImageSettings edited = settings_;
  edited.fileName = fileName_->text().toStdString();
  edited.deleteAfterLoad = deleteAfterLoad_->isChecked();
  edited.refreshType =
      atTimes_->isChecked() ? FileRefreshType::kAtTimes : FileRefreshType::kContinuous;
  edited.refreshMs = static_cast<std::uint32_t>(milliseconds_->value()) +
                     static_cast<std::uint32_t>(seconds_->value()) * 1000;
  return edited;
}

bool CFileCaptureDialog::Run(FileImageSettings& settings, QWidget* parent) {
  CFileCaptureDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  return true;
}

}  // namespace korvan
