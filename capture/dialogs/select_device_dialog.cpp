#include "capture/dialogs/select_device_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "capture/capture_ui.h"
#include "capture/gstreamer_device.h"
#include "capture/v4l2_device.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Select Capture Device";
constexpr const char* kNoCameraText = "No USB camera found";
// The index into the caller's names an item stands for; the note has none.
constexpr int kIndexRole = Qt::UserRole;

// A camera found by looking: a capture node, or a camera the pipeline source found.
bool IsFoundCamera(std::string_view name) {
  if (name.starts_with(CV4l2Device::kListPrefix)) return true;
  return name.starts_with("DS ") && name != CGStreamerDevice::kNetworkListName;
}

}  // namespace

CSelectDeviceDialog::CSelectDeviceDialog(const std::vector<std::string>& names, int current,
                                         QWidget* parent)
    : QDialog(parent), list_(new QListWidget(this)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("Installed Video Capture Devices:"), this);
  label->setBuddy(list_);
  layout->addWidget(label);

  list_->setObjectName(QStringLiteral("ctl1008"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(320, 140);
  // Where the cameras would head the list, a line that cannot be chosen says none was found:
  // an empty place there would leave the user guessing.
  if (std::none_of(names.begin(), names.end(), [](const std::string& name) { return IsFoundCamera(name); })) {
    auto* note = new QListWidgetItem(QString::fromStdString(Translate(kNoCameraText, kTitle)), list_);
    note->setFlags(Qt::NoItemFlags);
    QFont italic = list_->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setData(kIndexRole, kNoDeviceSelected);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(names[i]), list_);
    item->setData(kIndexRole, static_cast<int>(i));
    if (static_cast<int>(i) == current) list_->setCurrentItem(item);
  }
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
  return chosen.isEmpty() ? kNoDeviceSelected : chosen.front()->data(kIndexRole).toInt();
}

int CSelectDeviceDialog::Run(const std::vector<std::string>& names, int current,
                             QWidget* parent) {
  CSelectDeviceDialog dialog(names, current, parent);
  if (dialog.exec() != QDialog::Accepted) return kSelectionCancelled;
  return dialog.SelectedIndex();
}

}  // namespace korvan
