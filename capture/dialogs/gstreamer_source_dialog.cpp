/*
 * Lets the user pick one of three GStreamer sources with radio buttons: a listed camera, a network
 * address with a separate password, or a pipeline description. The constructor fills every control
 * from a copy of the settings, whichever kind is checked. EnableChoice disables the edits of the
 * unchecked choices on every toggle. EditedSettings records the checked kind and reads every edit
 * back, so values for the other kinds are kept too, and Run applies them only on acceptance.
 */
#include "capture/dialogs/gstreamer_source_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "capture/gstreamer_url.h"
#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Shared by the address, password and pipeline edits: each gets its object name, the
// kMaxSourceText cap and a common minimum width.
QLineEdit* MakeEdit(QWidget* parent, const char* objectName, const std::string& text) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(QString::fromLatin1(objectName));
  edit->setMaxLength(static_cast<int>(kMaxSourceText));
  edit->setMinimumWidth(360);
  return edit;
}

}  // namespace

CGStreamerSourceDialog::CGStreamerSourceDialog(const GStreamerSettings& settings,
                                               const std::vector<GStreamerCamera>& cameras, QWidget* parent)
    : QDialog(parent), settings_(settings), cameras_(cameras) {
  setWindowTitle(QStringLiteral("Video Source"));
  auto* layout = new QVBoxLayout(this);

  camera_ = new QRadioButton(QStringLiteral("Camera:"), this);
  camera_->setObjectName(QStringLiteral("camera"));
  cameraList_ = new QComboBox(this);
  cameraList_->setObjectName(QStringLiteral("cameraList"));
  // Stays -1 until a camera's id matches the stored deviceId; when several match, the last one
  // wins.
  int current = -1;
  for (std::size_t i = 0; i < cameras_.size(); ++i) {
    cameraList_->addItem(QString::fromStdString(cameras_[i].name));
    if (cameras_[i].id == settings.deviceId) current = static_cast<int>(i);
  }
  // A camera that is not plugged in now stays chosen, shown by its id.
  if (current < 0 && !settings.deviceId.empty()) {
    // The camera is added to cameras_ as well as to the combo, so combo indices keep matching
    // cameras_ indices, which EditedSettings relies on. The id serves as both id and name.
    cameras_.push_back({settings.deviceId, settings.deviceId});
    cameraList_->addItem(QString::fromStdString(settings.deviceId));
    current = cameraList_->count() - 1;
  }
  // With no match and no stored id, index 0 is requested.
  cameraList_->setCurrentIndex(std::max(current, 0));
  layout->addWidget(camera_);
  layout->addWidget(cameraList_);

  address_ = new QRadioButton(QStringLiteral("Network camera address:"), this);
  address_->setObjectName(QStringLiteral("address"));
  // The password has an edit of its own and never shows in the address.
  const UrlWithoutPassword split = SplitUrlPassword(settings.url);
  url_ = MakeEdit(this, "url", split.url);
  url_->setPlaceholderText(QStringLiteral("rtsp://user@camera:554/stream"));
  // A password held inside the stored address takes precedence over the separately stored one.
  password_ = MakeEdit(this, "password", split.password.empty() ? settings.password : split.password);
  password_->setEchoMode(QLineEdit::Password);
  auto* addressForm = new QFormLayout;
  addressForm->addRow(url_);
  auto* passwordLabel = new QLabel(QStringLiteral("Password:"), this);
  passwordLabel->setBuddy(password_);
  addressForm->addRow(passwordLabel, password_);
  layout->addWidget(address_);
  layout->addLayout(addressForm);

  pipeline_ = new QRadioButton(QStringLiteral("Pipeline:"), this);
  pipeline_->setObjectName(QStringLiteral("pipeline"));
  description_ = MakeEdit(this, "description", settings.pipeline);
  description_->setPlaceholderText(QStringLiteral("videotestsrc pattern=ball"));
  layout->addWidget(pipeline_);
  layout->addWidget(description_);

  // Sets the starting radio button. All three buttons share one parent, so Qt's auto-exclusivity
  // keeps only one checked.
  switch (settings.kind) {
    case GStreamerSourceKind::kDevice:
      camera_->setChecked(true);
      break;
    case GStreamerSourceKind::kUrl:
      address_->setChecked(true);
      break;
    case GStreamerSourceKind::kPipeline:
      pipeline_->setChecked(true);
      break;
  }
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  for (QRadioButton* choice : {camera_, address_, pipeline_}) {
    // One switch toggles two buttons, so EnableChoice runs twice. It only reads the check states,
    // so the repeat changes nothing.
    connect(choice, &QRadioButton::toggled, this, [this] { EnableChoice(); });
  }
  // Needed once directly, because the check state above was set before any toggled connection
  // existed.
  EnableChoice();
  LocaliseDialog(this, *App().textTable);
}

void CGStreamerSourceDialog::EnableChoice() {
  // An empty camera list stays disabled even while Camera is checked.
  cameraList_->setEnabled(camera_->isChecked() && cameraList_->count() > 0);
  url_->setEnabled(address_->isChecked());
  password_->setEnabled(address_->isChecked());
  description_->setEnabled(pipeline_->isChecked());
}

GStreamerSettings CGStreamerSourceDialog::EditedSettings() const {
  GStreamerSettings edited = settings_;
  if (camera_->isChecked()) {
    edited.kind = GStreamerSourceKind::kDevice;
    const int index = cameraList_->currentIndex();
    // Guards an empty list, where the index is -1; deviceId then keeps its earlier value.
    if (index >= 0 && static_cast<std::size_t>(index) < cameras_.size()) {
      edited.deviceId = cameras_[static_cast<std::size_t>(index)].id;
    }
  } else if (address_->isChecked()) {
    edited.kind = GStreamerSourceKind::kUrl;
  } else {
    edited.kind = GStreamerSourceKind::kPipeline;
  }
  // A password typed into the address moves to the password edit's place.
  UrlWithoutPassword split = SplitUrlPassword(url_->text().trimmed().toStdString());
  // The address and pipeline are read back even when another kind is checked.
  edited.url = std::move(split.url);
  // A password found inside the typed address wins over the password edit; otherwise the edit's
  // text is stored.
  edited.password = split.password.empty() ? password_->text().toStdString() : std::move(split.password);
  edited.pipeline = description_->text().trimmed().toStdString();
  return edited;
}

bool CGStreamerSourceDialog::Run(GStreamerSettings& settings, const std::vector<GStreamerCamera>& cameras,
                                 QWidget* parent) {
  CGStreamerSourceDialog dialog(settings, cameras, parent);
  // Cancel or closing the window leaves `settings` untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.EditedSettings();
  return true;
}

}  // namespace korvan
