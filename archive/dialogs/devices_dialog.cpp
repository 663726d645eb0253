/*
 * Builds the "Devices" dialog in three groups: capture-device buttons that call into the device
 * selector, the archive switches with their settings dialogs, and a space-manager grid of used and
 * free kilobytes per archive with an "Empty" for each and a keep-free share. Every action that can
 * change an archive or where it lives ends with ShowUsage, so the figures are measured again from
 * disk. The switches live only in the widgets until accept copies them into switches_ and saves
 * them; Run then reads them back through EditedSwitches.
 */
#include "archive/dialogs/devices_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "archive/archive_emptying.h"
#include "archive/dialogs/jpg_archive_dialog.h"
#include "archive/event_list.h"
#include "archive/space_usage.h"
#include "capture/device_selector.h"
#include "image/dialogs/image_settings_dialog.h"
#include "image/image_settings.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

constexpr const char* kTitle = "Devices";
constexpr const char* kEmptyJpgQuestion = "Are you sure you want to delete %s?";
// Shown for a disk whose free space cannot be asked.
constexpr const char* kUnknownFigure = "-";

// Buttons are not auto-default, so giving one of them focus does not make it the button that Enter
// presses.
QPushButton* MakeButton(QWidget* parent, const char* text, int id, bool enabled = true) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(ControlName(id));
  button->setAutoDefault(false);
  button->setEnabled(enabled);
  return button;
}

// A read-only, unfocusable, right-aligned field for one figure; the 96-pixel minimum keeps the
// columns of the space grid from shrinking to their text.
QLineEdit* MakeFigure(QWidget* parent, int id) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(ControlName(id));
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  edit->setAlignment(Qt::AlignRight);
  edit->setMinimumWidth(96);
  return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* text) { return new QLabel(QString::fromLatin1(text), parent); }

// `format` holds one "%s" (TranslateFormat keeps it so): `text` in its place.
std::string WithText(const std::string& format, const std::string& text) {
  const std::size_t at = format.find("%s");
  return at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
}

// A directory whose free space SpaceOf cannot report shows kUnknownFigure in place of a number.
QString FreeText(const std::string& dir) {
  const std::optional<DiskSpace> space = SpaceOf(dir);
  return QString::fromStdString(space ? KiloBytesText(space->available) : std::string(kUnknownFigure));
}

}  // namespace

// parts_ holds the caller's selector, JPG settings and event list by reference, so they must
// outlive the dialog.
CDevicesDialog::CDevicesDialog(DevicesDialogParts parts, const ArchiveSwitches& switches, DevicesDialogHooks hooks,
                               QWidget* parent)
    : QDialog(parent), parts_(parts), switches_(switches), hooks_(std::move(hooks)) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);

  auto* camera = new QGroupBox(QStringLiteral("Capture device"), this);
  auto* cameraRow = new QHBoxLayout(camera);
  auto* choose = MakeButton(camera, "Camera", 1093);
  resolution_ = MakeButton(camera, "Resolution", 1094);
  properties_ = MakeButton(camera, "Properties", 1095);
  for (QPushButton* button : {choose, resolution_, properties_}) cameraRow->addWidget(button);
  layout->addWidget(camera);

  auto* archiving = new QGroupBox(QStringLiteral("Archiving"), this);
  auto* archiveGrid = new QGridLayout(archiving);
  archiveGrid->setColumnStretch(0, 1);
  // The check boxes start from the given switches; nothing is written back until accept.
  saveAvi_ = MakeCheckBox(archiving, 1099, "Save AVIs", switches.aviEnable);
  // Without the configureVideoLog hook this button stays disabled and no click handler is attached
  // to it.
  auto* configureAvi = MakeButton(archiving, "Configure", 1100, static_cast<bool>(hooks_.configureVideoLog));
  saveJpg_ = MakeCheckBox(archiving, 1101, "Save JPGs", switches.jpgEnable);
  auto* configureJpg = MakeButton(archiving, "Configure", 1102);
  remote_ = MakeCheckBox(archiving, 1129, "Remote", switches.remoteEnable);
  // The remote archive is not part of this station yet: its switch is kept as stored.
  remote_->setEnabled(false);
  auto* configureRemote = MakeButton(archiving, "Configure", 1104, false);
  auto* image = MakeButton(archiving, "Image properties", 1162);
  archiveGrid->addWidget(saveAvi_, 0, 0);
  archiveGrid->addWidget(configureAvi, 0, 1);
  archiveGrid->addWidget(saveJpg_, 1, 0);
  archiveGrid->addWidget(configureJpg, 1, 1);
  archiveGrid->addWidget(remote_, 2, 0);
  archiveGrid->addWidget(configureRemote, 2, 1);
  archiveGrid->addWidget(image, 3, 1);
  archiveGrid->addWidget(MakeLabel(archiving, "Note: JPGs are saved only during alarms"), 4, 0, 1, 2);
  layout->addWidget(archiving);

  auto* space = new QGroupBox(QStringLiteral("Space manager"), this);
  auto* grid = new QGridLayout(space);
  grid->setHorizontalSpacing(8);
  grid->addWidget(MakeLabel(space, "WEB"), 0, 1, Qt::AlignHCenter);
  grid->addWidget(MakeLabel(space, "AVI"), 0, 2, Qt::AlignHCenter);
  grid->addWidget(MakeLabel(space, "JPG"), 0, 3, Qt::AlignHCenter);
  grid->addWidget(MakeLabel(space, "Used:"), 1, 0);
  usedWeb_ = MakeFigure(space, 1018);
  usedVideo_ = MakeFigure(space, 1064);
  usedJpg_ = MakeFigure(space, 1065);
  grid->addWidget(usedWeb_, 1, 1);
  grid->addWidget(usedVideo_, 1, 2);
  grid->addWidget(usedJpg_, 1, 3);
  grid->addWidget(MakeLabel(space, "KByte"), 1, 4);
  grid->addWidget(MakeLabel(space, "Free:"), 2, 0);
  freeWeb_ = MakeFigure(space, 1066);
  freeVideo_ = MakeFigure(space, 1021);
  freeJpg_ = MakeFigure(space, 1023);
  grid->addWidget(freeWeb_, 2, 1);
  grid->addWidget(freeVideo_, 2, 2);
  grid->addWidget(freeJpg_, 2, 3);
  grid->addWidget(MakeLabel(space, "KByte"), 2, 4);
  auto* emptyWeb = MakeButton(space, "Empty", 1096);
  // Disabled without the emptyVideoLog hook; its handler is still connected, and EmptyVideo checks
  // the hook again.
  auto* emptyVideo = MakeButton(space, "Empty", 1097, static_cast<bool>(hooks_.emptyVideoLog));
  auto* emptyJpg = MakeButton(space, "Empty", 1098);
  grid->addWidget(emptyWeb, 3, 1);
  grid->addWidget(emptyVideo, 3, 2);
  grid->addWidget(emptyJpg, 3, 3);
  keepFree_ = new QSpinBox(space);
  keepFree_->setObjectName(ControlName(kKeepFreeId));
  // A stored share above kMaxKeepFreePercent is shown as the maximum, and after "OK" it is saved
  // as that.
  keepFree_->setRange(0, static_cast<int>(kMaxKeepFreePercent));
  keepFree_->setValue(static_cast<int>(std::min(switches.keepFreePercent, kMaxKeepFreePercent)));
  keepFree_->setAlignment(Qt::AlignRight);
  keepFree_->setSuffix(QStringLiteral(" %"));
  keepFree_->setToolTip(
      QStringLiteral("While less of the disk is free, the oldest alarm directories and AVI files are removed"));
  auto* keepFreeLabel = MakeLabel(space, "Keep free:");
  keepFreeLabel->setBuddy(keepFree_);
  grid->addWidget(keepFreeLabel, 4, 0);
  grid->addWidget(keepFree_, 4, 1);
  grid->addWidget(MakeLabel(space, "of the disk (0: never remove)"), 4, 2, 1, 3);
  layout->addWidget(space);

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  // The fixed size constraint makes the dialog take its layout's size and stops the user from
  // resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(choose, &QPushButton::clicked, this, [this] { ChooseCamera(); });
  connect(resolution_, &QPushButton::clicked, this, [this] { ChooseResolution(); });
  connect(properties_, &QPushButton::clicked, this, [this] { ShowSourceSettings(); });
  if (hooks_.configureVideoLog) {
    connect(configureAvi, &QPushButton::clicked, this, [this] {
      hooks_.configureVideoLog();
      // The AVI figures are measured again, as the video log settings may have moved its
      // directory.
      ShowUsage();
    });
  }
  connect(configureJpg, &QPushButton::clicked, this, [this] { ConfigureJpg(); });
  connect(image, &QPushButton::clicked, this, [this] { EditImageSettings(); });
  connect(emptyWeb, &QPushButton::clicked, this, [this] { EmptyWeb(); });
  connect(emptyVideo, &QPushButton::clicked, this, [this] { EmptyVideo(); });
  connect(emptyJpg, &QPushButton::clicked, this, [this] { EmptyJpg(); });

  // Localising runs once every control exists; then the device buttons follow the current device
  // and the first figures are measured.
  LocaliseDialog(this, *App().textTable);
  EnableDeviceButtons();
  ShowUsage();
}

// "Resolution" and "Properties" follow whether the chosen device offers a format or a source
// dialog; this is checked again after each ChooseCamera.
void CDevicesDialog::EnableDeviceButtons() {
  resolution_->setEnabled(parts_.devices.HasFormatDialog());
  properties_->setEnabled(parts_.devices.HasSourceDialog());
}

void CDevicesDialog::ChooseCamera() {
  parts_.devices.ChooseDevice(parts_.captureUi);
  EnableDeviceButtons();
}

void CDevicesDialog::ChooseResolution() {
  // The frame size is applied only when FormatDialog returns true and the hook is set; a cancelled
  // format dialog changes nothing.
  if (parts_.devices.FormatDialog(parts_.captureUi) && hooks_.applyFrameSize) hooks_.applyFrameSize();
}

void CDevicesDialog::ShowSourceSettings() { parts_.devices.SourceDialog(parts_.captureUi); }

void CDevicesDialog::ConfigureJpg() {
  CJpgArchiveDialog::Run(parts_.jpg, this);
  ShowUsage();
}

void CDevicesDialog::EditImageSettings() {
  ImageSettings settings;
  LoadImageSettings(settings);
  // The stored image settings are loaded afresh on each click; the hook runs only when the
  // settings dialog returns true, while the figures are refreshed either way.
  if (CImageSettingsDialog::Run(settings, this) && hooks_.imageSettingsChanged) hooks_.imageSettingsChanged();
  ShowUsage();
}

// Used figures: files of the web root that match "event" and ".jpg", ".avi" files of the video
// directory with no prefix, and the alarm directories of the JPG archive; free figures come from
// the disks of the same three directories.
void CDevicesDialog::ShowUsage() {
  const std::string& webRoot = parts_.events.WebRoot();
  usedWeb_->setText(QString::fromStdString(KiloBytesText(UsedByPattern(webRoot, "event", ".jpg"))));
  usedVideo_->setText(QString::fromStdString(KiloBytesText(UsedByPattern(parts_.videoDir, "", ".avi"))));
  usedJpg_->setText(QString::fromStdString(KiloBytesText(UsedByAlarmDirectories(parts_.jpg.dir))));
  freeWeb_->setText(FreeText(webRoot));
  freeVideo_->setText(FreeText(parts_.videoDir));
  freeJpg_->setText(FreeText(parts_.jpg.dir));
}

void CDevicesDialog::EmptyWeb() {
  // The event pictures go first, then the event list's file, whose removal error is ignored
  // through the error_code overload; the list in memory is cleared either way.
  RemoveMatchingFiles(parts_.events.WebRoot(), "event", ".jpg");
  std::error_code ignored;
  std::filesystem::remove(parts_.events.Path(), ignored);
  parts_.events.Clear();
  ShowUsage();
}

void CDevicesDialog::EmptyVideo() {
  // Without the hook nothing is emptied, yet the figures are still refreshed.
  if (hooks_.emptyVideoLog) hooks_.emptyVideoLog();
  ShowUsage();
}

void CDevicesDialog::EmptyJpg() {
  // The question names the JPG directory with "*.*" appended, put into the translated format in
  // place of its "%s".
  const std::string question = WithText(TranslateFormat(kEmptyJpgQuestion, kTitle), parts_.jpg.dir + "*.*");
  // Only an explicit "Yes" deletes: a closed box or any other answer keeps the archive.
  if (ShowMessage(question, kMbYesNo | kMbIconQuestion, false) != kIdYes) return;
  EmptyAlarmDirectories(parts_.jpg.dir);
  ShowUsage();
}

ArchiveSwitches CDevicesDialog::EditedSwitches() const {
  // Starting from the given switches keeps every field the dialog has no control for; remote_ is
  // disabled, so it hands back its stored state.
  ArchiveSwitches edited = switches_;
  edited.aviEnable = saveAvi_->isChecked();
  edited.jpgEnable = saveJpg_->isChecked();
  edited.remoteEnable = remote_->isChecked();
  edited.keepFreePercent = static_cast<std::uint32_t>(keepFree_->value());
  return edited;
}

void CDevicesDialog::accept() {
  // switches_ takes the edits before they are written, so a later EditedSwitches gives the same
  // values that were saved.
  switches_ = EditedSwitches();
  SaveArchiveSwitches(switches_);
  QDialog::accept();
}

bool CDevicesDialog::Run(DevicesDialogParts parts, ArchiveSwitches& switches, DevicesDialogHooks hooks,
                         QWidget* parent) {
  // On anything but "OK" the caller's switches stay untouched and false is returned.
  CDevicesDialog dialog(parts, switches, std::move(hooks), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  switches = dialog.EditedSwitches();
  return true;
}

}  // namespace korvan
