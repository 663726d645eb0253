#include "capture/dialogs/select_device_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/korvan_app.h"
#include "capture/capture_ui.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {

CSelectDeviceDialog::CSelectDeviceDialog(const std::vector<std::string>& names, int current,
                                         QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Select Capture Device"));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Installed Video Capture Devices:"), this);
  label->setBuddy(list_);
  layout->addWidget(label);

  list_->setObjectName(QStringLiteral("ctl1008"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(320, 140);
  for (const std::string& name : names) list_->addItem(QString::fromStdString(name));
  if (current >= 0 && current < list_->count()) list_->setCurrentRow(current);
  // Choosing an entry with a double click confirms it at once.
  connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  layout->addWidget(list_, 1);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  setTabOrder(list_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);
  list_->setFocus();

  LocaliseDialog(this, *App().textTable);
}

int CSelectDeviceDialog::SelectedIndex() const {
  const QList<QListWidgetItem*> chosen = list_->selectedItems();
  return chosen.isEmpty() ? kNoDeviceSelected : list_->row(chosen.front());
}

int CSelectDeviceDialog::Run(const std::vector<std::string>& names, int current,
                             QWidget* parent) {
  CSelectDeviceDialog dialog(names, current, parent);
  if (dialog.exec() != QDialog::Accepted) return kSelectionCancelled;
  return dialog.SelectedIndex();
}

}  // namespace korvan
