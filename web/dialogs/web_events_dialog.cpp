/*
 * Builds the Web Events dialog over a copy of WebAccessLogSettings. It has a read-only directory
 * row that changes only through the folder picker, an enable check box, and five kind check boxes
 * that follow it. EditedSettings merges the controls into the copy when asked. RunWebEventsDialog
 * shows the dialog and, on OK, takes that result, stores it and saves it.
 */
#include "web/dialogs/web_events_dialog.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/directory_row.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Web Events";

// The default picker; it returns an empty string on cancel, which Browse ignores.
QString PickWithShell(QWidget* parent, const QString& title, const QString& start) {
  return QFileDialog::getExistingDirectory(parent, title, start);
}

}  // namespace

const char* const CWebEventsDialog::kBrowseTitle = "Please select directory for JPG files";

CWebEventsDialog::CWebEventsDialog(const WebAccessLogSettings& settings, QWidget* parent, FolderPicker picker)
    : QDialog(parent), settings_(settings), picker_(picker ? std::move(picker) : PickWithShell) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  auto* dirLabel = new QLabel(QStringLiteral("Directory for HTTP Log files:"), this);
  const DirectoryRow dirRow = MakeDirectoryRow(this, settings.directory, kBrowseTitle);
  dir_ = dirRow.edit;
  browse_ = dirRow.browse;
  // Read-only: the directory changes only through Browse, which adds the trailing '/'.
  dir_->setReadOnly(true);
  dir_->setMaxLength(static_cast<int>(kMaxWebLogDirectoryLength + 1));
  dirLabel->setBuddy(dir_);
  layout->addWidget(dirLabel);
  layout->addLayout(dirRow.row);
  layout->addSpacing(6);

  enabled_ = MakeCheckBox(this, 1192, "Enable events logging", settings.enabled);
  layout->addWidget(enabled_);
  auto* kinds = new QVBoxLayout;
  kinds->setContentsMargins(20, 0, 0, 0);
  logHtml_ = MakeCheckBox(this, 1193, "HTML file accesses", settings.logHtml);
  logJpg_ = MakeCheckBox(this, 1101, "JPG file accesses", settings.logJpg);
  logSystem_ = MakeCheckBox(this, 1195, "System level commands", settings.logSystem);
  logError_ = MakeCheckBox(this, 1197, "Bad requests", settings.logError);
  logOther_ = MakeCheckBox(this, 1196, "All other accesses", settings.logOther);
  for (QCheckBox* kind : {logHtml_, logJpg_, logSystem_, logError_, logOther_}) kinds->addWidget(kind);
  layout->addLayout(kinds);
  layout->addSpacing(10);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  setTabOrder(dir_, browse_);
  setTabOrder(browse_, enabled_);
  setTabOrder(enabled_, logHtml_);
  setTabOrder(logHtml_, logJpg_);
  setTabOrder(logJpg_, logSystem_);
  setTabOrder(logSystem_, logError_);
  setTabOrder(logError_, logOther_);
  setTabOrder(logOther_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  enabled_->setFocus();

  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(enabled_, &QCheckBox::toggled, this, [this] { EnableKinds(); });
  LocaliseDialog(this, *App().textTable);
  EnableKinds();
}

void CWebEventsDialog::Browse() {
  const QString title = QString::fromStdString(Translate(kBrowseTitle, kTitle));
  QString chosen = picker_(this, title, dir_->text());
  if (chosen.isEmpty()) return;
  // A picked "/logs" becomes "/logs/", the same form EditedSettings keeps.
  if (!chosen.endsWith(QLatin1Char('/'))) chosen += QLatin1Char('/');
  dir_->setText(chosen);
}

void CWebEventsDialog::EnableKinds() {
  const bool on = enabled_->isChecked();
  // Disabled kinds keep their checks, so their choices are still saved while logging is off.
  for (QCheckBox* kind : {logHtml_, logJpg_, logSystem_, logError_, logOther_}) kind->setEnabled(on);
}

WebAccessLogSettings CWebEventsDialog::EditedSettings() const {
  WebAccessLogSettings edited = settings_;
  const std::string dir = dir_->text().toStdString();
  // An empty field keeps the given directory; otherwise the path ends with exactly one added '/'
  // if it lacked one.
  if (!dir.empty()) edited.directory = dir.back() == '/' ? dir : dir + '/';
  edited.enabled = enabled_->isChecked();
  edited.logHtml = logHtml_->isChecked();
  edited.logJpg = logJpg_->isChecked();
  edited.logSystem = logSystem_->isChecked();
  edited.logError = logError_->isChecked();
  edited.logOther = logOther_->isChecked();
  return edited;
}

bool RunWebEventsDialog(QWidget* parent, WebAccessLogSettings& settings) {
  CWebEventsDialog dialog(settings, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  // Saved on every OK, whether or not anything changed.
  SaveWebAccessLogSettings(settings);
  return true;
}

}  // namespace korvan
