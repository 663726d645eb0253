/*
 * Edits a copy of the FTP upload settings and, on OK, hands it to the upload channel, which then
 * saves it. The constructor builds the server rows, the remote-path group and the upload group
 * from the passed FtpUploadSettings, giving labels and groups ids too so LocaliseDialog can
 * translate every text. It then links each gating check box to UpdateEnabling. accept keeps the
 * dialog open while any edited text fails UploadTextsAreSafe, and EditedSettings rebuilds the
 * result from the controls over the stored copy each time it is called.
 */
#include "notify/dialogs/upload_settings_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "notify/ftp_upload_channel.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Labels and groups carry ids of their own so that the text table reaches them; so do the
// secure-connection controls, which the original dialog did not have.
constexpr int kCtlHostLabel = 2300;
constexpr int kCtlPortLabel = 2301;
constexpr int kCtlUserLabel = 2302;
constexpr int kCtlPasswordLabel = 2303;
constexpr int kCtlPathsGroup = 2304;
constexpr int kCtlUploadGroup = 2305;
constexpr int kCtlIntervalUnit = 2306;
constexpr int kCtlSeriesUnit = 2307;
constexpr int kCtlNote = 2308;
constexpr int kCtlSecure = 2309;
constexpr int kCtlCaFileLabel = 2310;
constexpr int kCtlCaFile = 2311;

// Returns the English text unchanged. Translation comes later from LocaliseDialog by control id,
// which is why the labels here carry ids.
QString Text(const char* text) { return QString::fromLatin1(text); }

// Looks up a field's low and high bounds by the stored value's name.
const SettingsField<FtpUploadSettings>& Field(std::string_view valueName) {
  return FieldNamed(FtpUploadSettingsFields(), valueName);
}

// A QLineEdit cuts an existing text longer than its maximum length, so an overlong stored value
// appears shortened to the limit and is saved that way on OK.
QLineEdit* MakeEdit(int id, const std::string& text, std::size_t maxLength, QWidget* parent) {
  auto* edit = Named(new QLineEdit(QString::fromStdString(text), parent), id);
  edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

QCheckBox* MakeCheck(int id, const char* text, bool checked, QWidget* parent) {
  auto* check = Named(new QCheckBox(Text(text), parent), id);
  check->setChecked(checked);
  return check;
}

// A number field with the range its stored value has.
QSpinBox* MakeNumber(int id, std::string_view valueName, std::uint32_t value, QWidget* parent) {
  // A stored value outside the field's range is shown, and saved on OK, as the nearest bound.
  const SettingsField<FtpUploadSettings>& field = Field(valueName);
  auto* spin = Named(new QSpinBox(parent), id);
  spin->setRange(static_cast<int>(field.low), static_cast<int>(field.high));
  spin->setValue(static_cast<int>(std::clamp(value, field.low, field.high)));
  spin->setAlignment(Qt::AlignRight);
  spin->setMinimumWidth(90);
  return spin;
}

QLabel* MakeLabel(int id, const char* text, QWidget* parent) { return Named(new QLabel(Text(text), parent), id); }

// Used for host, proxy, CA file and same-name text. User, password and directories are read
// untrimmed.
std::string Trimmed(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

}  // namespace

CUploadSettingsDialog::CUploadSettingsDialog(const FtpUploadSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(Text(kTitle));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);

  auto* server = new QGridLayout;
  // Column 1 holds the text fields and takes all spare width.
  server->setColumnStretch(1, 1);
  host_ = MakeEdit(1000, settings.host, kMaxUploadHost, this);
  host_->setMinimumWidth(260);
  server->addWidget(MakeLabel(kCtlHostLabel, "FTP host:", this), 0, 0);
  server->addWidget(host_, 0, 1);
  port_ = MakeNumber(1007, "FTPPort", settings.port, this);
  server->addWidget(MakeLabel(kCtlPortLabel, "Port:", this), 0, 2);
  server->addWidget(port_, 0, 3);
  user_ = MakeEdit(1001, settings.user, kMaxUploadUser, this);
  server->addWidget(MakeLabel(kCtlUserLabel, "User:", this), 1, 0);
  server->addWidget(user_, 1, 1);
  password_ = MakeEdit(1063, settings.password, kMaxUploadPassword, this);
  password_->setEchoMode(QLineEdit::Password);
  server->addWidget(MakeLabel(kCtlPasswordLabel, "Password:", this), 2, 0);
  server->addWidget(password_, 2, 1);
  passive_ = MakeCheck(1008, "Passive mode", settings.passive, this);
  // Spans columns 2 and 3 of the user row, below the port.
  server->addWidget(passive_, 1, 2, 1, 2);
  useFirewall_ = MakeCheck(1013, "Use firewall", settings.useFirewall, this);
  proxyServer_ = MakeEdit(1012, settings.proxyServer, kMaxUploadHost, this);
  server->addWidget(useFirewall_, 3, 0);
  server->addWidget(proxyServer_, 3, 1);
  secure_ = MakeCheck(kCtlSecure, "Secure connection (TLS) only", settings.secure, this);
  server->addWidget(secure_, 4, 0, 1, 2);
  caFile_ = MakeEdit(kCtlCaFile, settings.caFile, kMaxUploadCaFile, this);
  server->addWidget(MakeLabel(kCtlCaFileLabel, "Extra CA certificate file:", this), 5, 0);
  server->addWidget(caFile_, 5, 1, 1, 3);
  layout->addLayout(server);

  auto* paths = Named(new QGroupBox(Text(" Remote paths "), this), kCtlPathsGroup);
  auto* pathGrid = new QGridLayout(paths);
  pathGrid->setColumnStretch(1, 1);
  uploadJpegs_ = MakeCheck(1003, "Last alarm's JPGs", settings.uploadJpegs, paths);
  jpegDir_ = MakeEdit(1005, settings.jpegDir, kMaxUploadDirectory, paths);
  pathGrid->addWidget(uploadJpegs_, 0, 0);
  pathGrid->addWidget(jpegDir_, 0, 1);
  // The doubled ampersand shows a single '&'; a single one would mark a keyboard shortcut.
  uploadEvents_ = MakeCheck(1004, "Web page && events", settings.uploadEvents, paths);
  webDir_ = MakeEdit(1006, settings.webDir, kMaxUploadDirectory, paths);
  pathGrid->addWidget(uploadEvents_, 1, 0);
  pathGrid->addWidget(webDir_, 1, 1);
  removeFirst_ = MakeCheck(1009, "Delete all files in upload directory before upload", settings.removeFirst, paths);
  pathGrid->addWidget(removeFirst_, 2, 0, 1, 2);
  layout->addWidget(paths);

  auto* upload = Named(new QGroupBox(Text("Upload settings"), this), kCtlUploadGroup);
  auto* uploadGrid = new QGridLayout(upload);
  uploadGrid->setColumnStretch(1, 1);
  continuous_ = MakeCheck(1112, "Continous uploading", settings.continuous, upload);
  interval_ = MakeNumber(1114, "FTPContTime", settings.continuousMs, upload);
  // Sets how far one arrow click moves the interval.
  interval_->setSingleStep(kIntervalStep);
  uploadGrid->addWidget(continuous_, 0, 0);
  uploadGrid->addWidget(interval_, 0, 2);
  uploadGrid->addWidget(MakeLabel(kCtlIntervalUnit, "msec/image", upload), 0, 3);
  sameName_ = MakeCheck(1010, "Save with same name:", settings.sameName, upload);
  sameNameText_ = MakeEdit(1011, settings.sameNameText, kMaxUploadSameName, upload);
  uploadGrid->addWidget(sameName_, 1, 0);
  uploadGrid->addWidget(sameNameText_, 1, 1, 1, 3);
  series_ = MakeCheck(1115, "Last JPGs series of max", settings.series, upload);
  seriesSize_ = MakeNumber(1116, "FTPSeriesSize", settings.seriesSize, upload);
  uploadGrid->addWidget(series_, 2, 0);
  uploadGrid->addWidget(seriesSize_, 2, 2);
  uploadGrid->addWidget(MakeLabel(kCtlSeriesUnit, "images", upload), 2, 3);
  layout->addWidget(upload);
  layout->addWidget(MakeLabel(kCtlNote, "Note: some of these functions are need JPG saving", this));

  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The host field has keyboard focus when the dialog opens.
  host_->setFocus();

  // Each check box that gates another control re-runs UpdateEnabling. Passive mode and the delete
  // option gate nothing and are left out.
  for (QCheckBox* check : {useFirewall_, secure_, uploadJpegs_, uploadEvents_, continuous_, sameName_, series_}) {
    connect(check, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  }
  // Translated while every control is enabled: the table passes disabled ones by.
  LocaliseDialog(this, *App().textTable);
  UpdateEnabling();
}

// The JPG path is enabled by either the JPG upload or continuous uploading. The same-name text
// needs both continuous uploading and its own check. EditedSettings still reads disabled controls,
// so their values are kept.
void CUploadSettingsDialog::UpdateEnabling() {
  const bool continuous = continuous_->isChecked();
  proxyServer_->setEnabled(useFirewall_->isChecked());
  caFile_->setEnabled(secure_->isChecked());
  jpegDir_->setEnabled(uploadJpegs_->isChecked() || continuous);
  webDir_->setEnabled(uploadEvents_->isChecked());
  interval_->setEnabled(continuous);
  sameName_->setEnabled(continuous);
  sameNameText_->setEnabled(continuous && sameName_->isChecked());
  seriesSize_->setEnabled(series_->isChecked());
}

// Overrides QDialog::accept so that a refused text keeps the dialog open with every edit in place.
// Only a passing check closes it as accepted.
void CUploadSettingsDialog::accept() {
  // A line break would end an FTP command early; such a text is refused, not stored.
  if (!UploadTextsAreSafe(EditedSettings())) {
    ShowMessage("A name may not hold a line break.", kMbOk | kMbIconWarning, true);
    return;
  }
  QDialog::accept();
}

// Called by accept for the check and again by Edit for the result; both read the same controls, so
// they agree. Fields without a control keep their loaded values.
FtpUploadSettings CUploadSettingsDialog::EditedSettings() const {
  FtpUploadSettings edited = settings_;
  edited.host = Trimmed(host_);
  edited.port = static_cast<std::uint32_t>(port_->value());
  edited.user = user_->text().toStdString();
  edited.password = password_->text().toStdString();
  edited.passive = passive_->isChecked();
  edited.useFirewall = useFirewall_->isChecked();
  edited.proxyServer = Trimmed(proxyServer_);
  edited.secure = secure_->isChecked();
  edited.caFile = Trimmed(caFile_);
  edited.uploadJpegs = uploadJpegs_->isChecked();
  edited.jpegDir = jpegDir_->text().toStdString();
  edited.uploadEvents = uploadEvents_->isChecked();
  edited.webDir = webDir_->text().toStdString();
  edited.removeFirst = removeFirst_->isChecked();
  edited.continuous = continuous_->isChecked();
  edited.continuousMs = static_cast<std::uint32_t>(interval_->value());
  edited.sameName = sameName_->isChecked();
  edited.sameNameText = Trimmed(sameNameText_);
  // A blank same-name field stores the default name rather than an empty one.
  if (edited.sameNameText.empty()) edited.sameNameText = DefaultUploadSameName();
  edited.series = series_->isChecked();
  edited.seriesSize = static_cast<std::uint32_t>(seriesSize_->value());
  return edited;
}

// Cancel leaves the channel and its stored settings alone. On OK, the settings are set first and
// saved after.
bool CUploadSettingsDialog::Edit(CFtpUploadChannel& channel, QWidget* parent) {
  CUploadSettingsDialog dialog(channel.Settings(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  channel.SetSettings(dialog.EditedSettings());
  channel.SaveSettings();
  return true;
}

}  // namespace korvan
