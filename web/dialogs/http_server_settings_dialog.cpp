/*
 * Builds and runs the HTTP server settings dialog on a copy of WebServerSettings kept in edited_.
 * The constructor fills three group boxes from the given settings, then sets the tab order, wires
 * the signals, localises the texts and sets which controls are enabled. OK goes through accept to
 * ReadFields. ReadFields checks the number fields and the bind address, and only if all pass does
 * it copy every control into edited_ and let the dialog close. Run then compares the result with
 * its input, stores it and saves the section, while the hooks let a caller supply the logging
 * dialog and the file chooser.
 */
#include "web/dialogs/http_server_settings_dialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Ids of the controls beyond the original set: the address and the stream's rate.
constexpr int kBindAddressId = 1601;
constexpr int kStreamFpsId = 1602;
// The live picture's path field: at least this wide, and wider for a longer path up to the most.
constexpr int kMinPathWidth = 240;
constexpr int kMaxPathWidth = 560;

// Number fields are plain line edits, so any text can be typed; the range is only checked by
// ReadFields when OK is pressed.
QLineEdit* MakeNumberEdit(QWidget* parent, int id, std::uint32_t value, int width = 64) {
  auto* edit = new QLineEdit(QString::number(value), parent);
  edit->setObjectName(ControlName(id));
  edit->setAlignment(Qt::AlignRight);
  edit->setFixedWidth(width);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(ControlName(id));
  // Without auto-default, a focused button does not take over Enter, so Enter still reaches the
  // dialog's OK.
  button->setAutoDefault(false);
  return button;
}

// Returns "" on cancel or when nothing is selected, which Browse treats as no change.
std::string ChooseJpegFile(QWidget* parent, const std::string& current) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The file is written by the station: it need not exist, its folder must.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromStdString(Translate("JPEG files (*.jpg)")));
  // A name typed without an extension gets ".jpg" appended.
  dialog.setDefaultSuffix(QStringLiteral("jpg"));
  if (!current.empty()) dialog.selectFile(QString::fromStdString(current));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

// The translated message is formatted into a 256-byte buffer; snprintf cuts a longer text instead
// of writing past it.
void WarnRange(std::uint32_t low, std::uint32_t high) {
  const std::string format = TranslateFormat("Please enter an integer between %u and %u.", "Message");
  char text[256];
  std::snprintf(text, sizeof text, format.c_str(), low, high);
  ShowMessage(text, kMbOk | kMbIconWarning, false);
}

}  // namespace

CHttpServerSettingsDlg::CHttpServerSettingsDlg(const WebServerSettings& settings,
                                               HttpServerSettingsHooks hooks, QWidget* parent)
    : QDialog(parent), edited_(settings), hooks_(std::move(hooks)) {
  setWindowTitle(QStringLiteral("HTTP Server Settings"));
  setProperty("helpTopic", kHelpTopic);

  // The server.
  auto* server = new QGroupBox(QStringLiteral("Server"), this);
  auto* serverGrid = new QGridLayout(server);
  port_ = MakeNumberEdit(server, 1007, settings.port);
  auto* portLabel = new QLabel(QStringLiteral("HTTP server port:"), server);
  portLabel->setBuddy(port_);
  pubArchived_ = MakeCheckBox(server, 1168, "Publishing AVIs and JPGs", settings.pubArchived);
  auto* logging = MakeButton(server, "Configure logging", 1162);
  // The button is greyed when no configureLogging hook was given; the click handler checks the
  // hook again.
  logging->setEnabled(static_cast<bool>(hooks_.configureLogging));
  chunkSize_ = MakeNumberEdit(server, 1034, settings.chunkSize);
  auto* chunkLabel = new QLabel(QStringLiteral("Size of packets:"), server);
  auto* chunkUnit = new QLabel(QStringLiteral("Bytes"), server);
  serverGrid->addWidget(portLabel, 0, 0);
  serverGrid->addWidget(port_, 0, 1);
  serverGrid->addWidget(logging, 0, 2, Qt::AlignRight);
  serverGrid->addWidget(pubArchived_, 1, 0, 1, 3);
  serverGrid->addWidget(chunkLabel, 2, 0);
  serverGrid->addWidget(chunkSize_, 2, 1);
  serverGrid->addWidget(chunkUnit, 2, 2);
  serverGrid->setColumnStretch(2, 1);
  // The packet size is stored and used but not offered.
  for (QWidget* hidden : {static_cast<QWidget*>(chunkLabel), static_cast<QWidget*>(chunkSize_),
                          static_cast<QWidget*>(chunkUnit)}) {
    // Though hidden, chunkSize_ is still filled from the settings and read back by ReadFields, so
    // its stored value is kept.
    hidden->setVisible(false);
  }

  // The live picture.
  auto* live = new QGroupBox(QStringLiteral("Live image"), this);
  auto* liveGrid = new QGridLayout(live);
  quality_ = new QScrollBar(Qt::Horizontal, live);
  quality_->setObjectName(ControlName(1121));
  // The scroll bar's range enforces the quality limits, so ReadFields takes its value without a
  // check.
  quality_->setRange(static_cast<int>(kMinWebJpegQuality), static_cast<int>(kMaxWebJpegQuality));
  quality_->setSingleStep(1);
  quality_->setPageStep(5);
  quality_->setValue(static_cast<int>(settings.jpegQuality));
  quality_->setMinimumWidth(160);
  qualityValue_ = MakeNumberEdit(live, 1122, settings.jpegQuality, 44);
  qualityValue_->setReadOnly(true);
  // The display is set from the scroll bar's value rather than the setting, so a stored quality
  // outside the range shows as the clamped value that will be kept.
  qualityValue_->setText(QString::number(quality_->value()));
  auto* qualityLabel = new QLabel(QStringLiteral("Quality of JPEG images"), live);
  webCam_ = MakeCheckBox(live, 1124, "Run WebCam", settings.webCam);
  saveFile_ = MakeCheckBox(live, 1150, "Save actual image on disk", settings.saveFile);
  livePath_ = MakeLineEdit(live, 1063, settings.livePath, kMaxLivePathLength);
  // Wide enough for the whole path (up to a sensible width), showing its start: a path cut on
  // the left hides which folder it is in.
  const QFontMetrics metrics(livePath_->font());
  // The width is the text's width plus three average characters, kept within 240 to 560 pixels. An
  // empty path gets 240; a very long one gets 560 and scrolls.
  livePath_->setMinimumWidth(std::clamp(metrics.horizontalAdvance(livePath_->text()) + 3 * metrics.averageCharWidth(),
                                        kMinPathWidth, kMaxPathWidth));
  livePath_->setCursorPosition(0);
  livePath_->setToolTip(livePath_->text());
  // The tooltip shows the full path and follows every change, including one made by Browse.
  connect(livePath_, &QLineEdit::textChanged, livePath_, [path = livePath_](const QString& text) { path->setToolTip(text); });
  browse_ = MakeButton(live, "...", 1024);
  // The refresh is split over the two spin boxes. For example, 2500 ms shows as 2 sec and 500
  // msec, and ReadFields joins them back as sec*1000+msec.
  seconds_ = MakeSpinBox(live, 1035, kMaxRefreshPart, static_cast<int>(settings.refreshMs / 1000));
  milliseconds_ = MakeSpinBox(live, 1036, kMaxRefreshPart, static_cast<int>(settings.refreshMs % 1000));
  auto* refreshLabel = new QLabel(QStringLiteral("Refresh:"), live);
  refreshLabel->setBuddy(seconds_);
  auto* secLabel = new QLabel(QStringLiteral("sec"), live);
  auto* msLabel = new QLabel(QStringLiteral("msec"), live);

  liveGrid->addWidget(qualityLabel, 0, 0, 1, 2);
  auto* qualityRow = new QHBoxLayout;
  qualityRow->addWidget(quality_, 1);
  qualityRow->addWidget(qualityValue_);
  liveGrid->addLayout(qualityRow, 1, 0, 1, 2);
  liveGrid->addWidget(webCam_, 2, 0, 1, 2);
  liveGrid->addWidget(saveFile_, 3, 0, 1, 2);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(livePath_, 1);
  pathRow->addWidget(browse_);
  liveGrid->addLayout(pathRow, 4, 0, 1, 2);
  auto* refreshRow = new QHBoxLayout;
  refreshRow->addWidget(refreshLabel);
  refreshRow->addWidget(seconds_);
  refreshRow->addWidget(secLabel);
  refreshRow->addSpacing(8);
  refreshRow->addWidget(milliseconds_);
  refreshRow->addWidget(msLabel);
  refreshRow->addStretch(1);
  liveGrid->addLayout(refreshRow, 5, 0, 1, 2);

  // Beyond the classic settings: where the server listens and the live stream's rate.
  auto* advanced = new QGroupBox(QStringLiteral("Advanced"), this);
  auto* advancedGrid = new QGridLayout(advanced);
  bindAddress_ = new QLineEdit(QString::fromStdString(settings.bindAddress), advanced);
  bindAddress_->setObjectName(ControlName(kBindAddressId));
  bindAddress_->setMaxLength(static_cast<int>(kMaxBindAddressLength));
  bindAddress_->setPlaceholderText(QString::fromStdString(Translate("all addresses")));
  streamFps_ = MakeNumberEdit(advanced, kStreamFpsId, settings.streamMaxFps);
  auto* bindLabel = new QLabel(QStringLiteral("Listen on address:"), advanced);
  bindLabel->setBuddy(bindAddress_);
  auto* fpsLabel = new QLabel(QStringLiteral("Live stream, frames per second at most:"), advanced);
  fpsLabel->setBuddy(streamFps_);
  advancedGrid->addWidget(bindLabel, 0, 0);
  advancedGrid->addWidget(bindAddress_, 0, 1);
  advancedGrid->addWidget(fpsLabel, 1, 0);
  advancedGrid->addWidget(streamFps_, 1, 1, Qt::AlignLeft);
  advancedGrid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(server);
  layout->addWidget(live);
  layout->addWidget(advanced);
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  // The dialog takes its layout's size hint and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  QWidget* order[] = {port_,     logging,  pubArchived_,  quality_,     webCam_,    saveFile_,  livePath_,
                      browse_,   seconds_, milliseconds_, bindAddress_, streamFps_, buttons.ok, buttons.cancel};
  // Chains each adjacent pair, so Tab walks the array in its order from port to Cancel.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  port_->setFocus();

  connect(quality_, &QScrollBar::valueChanged, this,
          [this](int value) { qualityValue_->setText(QString::number(value)); });
  // Either check box changes which live-picture controls apply, so both re-run the same update.
  connect(webCam_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(saveFile_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(logging, &QPushButton::clicked, this, [this] {
    // The hook is checked again when clicked. Whatever the logging dialog changes is not part of
    // edited_.
    if (hooks_.configureLogging) hooks_.configureLogging(this);
  });
  // Translate while every control with text is still enabled.
  LocaliseDialog(this, *App().textTable);
  // Enabling is set last, once every control exists, so it matches the check boxes' initial
  // states.
  UpdateEnabling();
}

// The path and browse button apply only when the picture is saved to disk. The refresh applies
// when the web cam runs or the file is saved, so web cam on and save off enables the refresh but
// not the path.
void CHttpServerSettingsDlg::UpdateEnabling() {
  const bool toFile = saveFile_->isChecked();
  const bool refreshed = toFile || webCam_->isChecked();
  livePath_->setEnabled(toFile);
  browse_->setEnabled(toFile);
  seconds_->setEnabled(refreshed);
  milliseconds_->setEnabled(refreshed);
}

// Uses the chooseFile hook if one was given, otherwise the Qt file dialog. An empty answer leaves
// the field as it was.
void CHttpServerSettingsDlg::Browse() {
  const std::string current = livePath_->text().toStdString();
  const std::string chosen =
      hooks_.chooseFile ? hooks_.chooseFile(this, current) : ChooseJpegFile(this, current);
  if (chosen.empty()) return;
  livePath_->setText(QString::fromStdString(chosen));
  livePath_->setCursorPosition(0);
}

bool CHttpServerSettingsDlg::ReadFields() {
  auto number = [](QLineEdit* edit, std::uint32_t low, std::uint32_t high, std::uint32_t& out) {
    bool ok = false;
    // Parsing into 64 bits after trimming means " 8080 " reads as 8080. A negative or oversized
    // number fails the range test instead of wrapping around in the 32-bit result.
    const qlonglong value = edit->text().trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high) {
      WarnRange(low, high);
      edit->setFocus(Qt::OtherFocusReason);
      edit->selectAll();
      return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
  };
  // Works on a local copy: if any check fails, the copy is dropped and edited_ stays as it was.
  WebServerSettings edited = edited_;
  // The checks stop at the first bad field, which is left focused and selected for correction.
  if (!number(port_, 0, kMaxWebPort, edited.port) || !number(chunkSize_, kMinChunkSize, kMaxChunkSize, edited.chunkSize) ||
      !number(streamFps_, kMinStreamFps, kMaxStreamFps, edited.streamMaxFps)) {
    return false;
  }
  // The address is trimmed before it is validated; an empty text stands for every address, as the
  // warning says.
  const std::string address = bindAddress_->text().trimmed().toStdString();
  if (!IsValidBindAddress(address)) {
    ShowMessage("Please enter an IPv4 address such as 127.0.0.1, or nothing for every address.",
                kMbOk | kMbIconWarning, true);
    bindAddress_->setFocus(Qt::OtherFocusReason);
    bindAddress_->selectAll();
    return false;
  }
  edited.bindAddress = address;
  // The spin boxes hold only values in their ranges.
  edited.refreshMs = static_cast<std::uint32_t>(seconds_->value()) * 1000 + static_cast<std::uint32_t>(milliseconds_->value());
  edited.jpegQuality = static_cast<std::uint32_t>(quality_->value());
  edited.pubArchived = pubArchived_->isChecked();
  edited.webCam = webCam_->isChecked();
  edited.saveFile = saveFile_->isChecked();
  // An emptied path keeps the one before, as a load does.
  const std::string path = livePath_->text().toStdString();
  if (!path.empty()) edited.livePath = path;
  // edited_ changes only here, after every check has passed.
  edited_ = edited;
  return true;
}

void CHttpServerSettingsDlg::accept() {
  // If a field fails, the dialog stays open with that field focused.
  if (ReadFields()) QDialog::accept();
}

bool CHttpServerSettingsDlg::Run(WebServerSettings& settings, QWidget* parent,
                                 HttpServerSettingsHooks hooks) {
  CHttpServerSettingsDlg dialog(settings, std::move(hooks), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The comparison is made before `settings` is overwritten. The section is saved on every OK,
  // even when nothing changed.
  const bool changed = !(dialog.Edited() == settings);
  settings = dialog.Edited();
  SaveWebServerSettings(settings);
  return changed;
}

}  // namespace korvan
