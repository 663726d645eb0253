/*
 * Preferences dialog that edits copies of the caller's Preferences and StationPasswords. The
 * controls start from the clamped copy, and UpdateEnabling keeps dependent controls and notes in
 * step as boxes toggle and passwords change. A password change is stored at once through
 * SavePassword, whatever button later closes the dialog. The other preferences are collected by
 * EditedPreferences and saved by Run only on acceptance. Run reports changed passwords and web
 * settings even when the dialog was cancelled.
 */
#include "station/dialogs/preferences_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "station/dialogs/change_password_dialog.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"
#include "support/qt/control_name.h"

namespace korvan {
namespace {

// A password the settings store refused keeps the one stored before; the user must know.
constexpr const char* kPasswordNotStoredMessage = "The password could not be stored.";

// The phone channel's default ring count, shown until the phone settings come with it.
constexpr int kDefaultRings = 3;

QPushButton* MakeButton(QWidget* parent, const char* text, int id, bool enabled) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(ControlName(id));
  // Not auto-default, so giving one of these buttons focus does not make it the button that Enter
  // presses.
  button->setAutoDefault(false);
  button->setEnabled(enabled);
  return button;
}

QSpinBox* MakeNumber(QWidget* parent, int id, int low, int high, int value, bool arrows) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(ControlName(id));
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setAlignment(Qt::AlignRight);
  // Without arrows the number can only be typed; every spin box is 72 pixels wide.
  if (!arrows) spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  spin->setFixedWidth(72);
  return spin;
}

// A check box with its push button on the right of the same row.
void AddRow(QGridLayout* grid, int row, QWidget* left, QWidget* right = nullptr) {
  grid->addWidget(left, row, 0);
  // The right-hand widget sits right-aligned in column 1.
  if (right != nullptr) grid->addWidget(right, row, 1, Qt::AlignRight);
}

// A note in a smaller type under the box it speaks of; shown only while it applies.
QLabel* MakeNote(QWidget* parent, const char* text) {
  auto* note = new QLabel(QString::fromStdString(Translate(text)), parent);
  note->setWordWrap(true);
  // Indented 20 pixels to line up under the box text, and set in 0.9 of the normal size.
  note->setContentsMargins(20, 0, 0, 0);
  QFont font = note->font();
  font.setPointSizeF(font.pointSizeF() * 0.9);
  note->setFont(font);
  return note;
}

}  // namespace

CPreferencesDlg::CPreferencesDlg(const Preferences& prefs, StationPasswords passwords,
                                 PreferencesDialogHooks hooks, QWidget* parent)
    : QDialog(parent), prefs_(prefs), passwords_(std::move(passwords)), hooks_(std::move(hooks)) {
  // Clamped before any control is built, so every control starts from an in-range value.
  ClampPreferences(prefs_);
  setWindowTitle(QStringLiteral("Preferences"));
  setProperty("helpTopic", kHelpTopic);

  // Identification.
  auto* identity = new QGroupBox(QStringLiteral("Identification"), this);
  auto* identityGrid = new QGridLayout(identity);
  name_ = MakeLineEdit(identity, 1063, prefs_.pcName, kMaxPcNameLength);
  description_ = MakeLineEdit(identity, 1064, prefs_.pcDescription, kMaxPcDescriptionLength);
  auto* nameLabel = new QLabel(QStringLiteral("Name:"), identity);
  nameLabel->setBuddy(name_);
  auto* descriptionLabel = new QLabel(QStringLiteral("Description:"), identity);
  descriptionLabel->setBuddy(description_);
  identityGrid->addWidget(nameLabel, 0, 0);
  identityGrid->addWidget(name_, 0, 1);
  identityGrid->addWidget(descriptionLabel, 1, 0);
  identityGrid->addWidget(description_, 1, 1);
  identityGrid->setColumnStretch(1, 1);

  // What happens when the program starts.
  auto* startup = new QGroupBox(QStringLiteral("At program start"), this);
  auto* startupBox = new QVBoxLayout(startup);
  autoStart_ = MakeCheckBox(startup, 1110, "Start", prefs_.autoStart);
  autoLive_ = MakeCheckBox(startup, 1111, "Image on screen", prefs_.autoLive);
  autoHide_ = MakeCheckBox(startup, 1113, "Hide application", prefs_.autoHide);
  autoAlarming_ = MakeCheckBox(startup, 1114, "Alarming", prefs_.autoAlarming);
  for (QWidget* box : {static_cast<QWidget*>(autoStart_), static_cast<QWidget*>(autoLive_),
                       static_cast<QWidget*>(autoHide_), static_cast<QWidget*>(autoAlarming_)}) {
    startupBox->addWidget(box);
  }

  // Computer restart.
  auto* restart = new QGroupBox(QStringLiteral("Maintenance"), this);
  auto* restartGrid = new QGridLayout(restart);
  restartComputer_ = MakeCheckBox(restart, 1134, "Computer restart", prefs_.restartComputer);
  auto* restartSettings =
      MakeButton(restart, "Settings", 1119, static_cast<bool>(hooks_.restartSettings));
  AddRow(restartGrid, 0, restartComputer_, restartSettings);

  // Servers and remote access.
  auto* network = new QGroupBox(QStringLiteral("Network"), this);
  auto* networkGrid = new QGridLayout(network);
  webServer_ = MakeCheckBox(network, 1127, "Web server", prefs_.webServer);
  auto* httpSettings = MakeButton(network, "Settings", 1118, static_cast<bool>(hooks_.httpSettings));
  networkControl_ = MakeCheckBox(network, 1129, "Network control", prefs_.networkControl);
  auto* networkPassword = MakeButton(network, "Change pswd", 1109, true);
  networkSecurity_ = MakeCheckBox(network, 1106, "Password for images", prefs_.networkSecurity);
  auto* imagePassword = MakeButton(network, "Change pswd", 1112, true);
  polling_ = MakeCheckBox(network, 1128, "Polling port:", prefs_.polling);
  // Limited to 0..kMaxPollingPort and typed without arrows.
  pollingPort_ = MakeNumber(network, 1131, 0, static_cast<int>(kMaxPollingPort),
                            static_cast<int>(prefs_.pollingPort), false);
  // Each note spans both columns under the row it speaks of.
  networkNote_ = MakeNote(network, kNoNetworkPasswordNote);
  imageNote_ = MakeNote(network, kNoImagePasswordNote);
  AddRow(networkGrid, 0, webServer_, httpSettings);
  AddRow(networkGrid, 1, networkControl_, networkPassword);
  networkGrid->addWidget(networkNote_, 2, 0, 1, 2);
  AddRow(networkGrid, 3, networkSecurity_, imagePassword);
  networkGrid->addWidget(imageNote_, 4, 0, 1, 2);
  AddRow(networkGrid, 5, polling_, pollingPort_);
  networkGrid->setColumnStretch(0, 1);

  // Local shell protection.
  auto* security = new QGroupBox(QStringLiteral("Security"), this);
  auto* securityGrid = new QGridLayout(security);
  shellSecurity_ = MakeCheckBox(security, 1105, "Shell security", prefs_.shellSecurity);
  auto* shellPassword = MakeButton(security, "Change pswd", 1108, true);
  AddRow(securityGrid, 0, shellSecurity_, shellPassword);
  securityGrid->setColumnStretch(0, 1);

  // Remote control by telephone: shown, but the phone channel is not part of this station yet.
  auto* phone = new QGroupBox(QStringLiteral("Phone"), this);
  auto* phoneGrid = new QGridLayout(phone);
  // Always starts unchecked, whatever the preferences say; EditedPreferences does not read it
  // back.
  phoneControl_ = MakeCheckBox(phone, 1130, "Phone control", false);
  // The DTMF password only means something with phone control, which this station lacks yet.
  dtmfPassword_ = MakeButton(phone, "Change pswd", 1120, false);
  // Shows kDefaultRings within kMinRings..kMaxRings; the value is not read back either.
  rings_ = MakeNumber(phone, 1132, kMinRings, kMaxRings, kDefaultRings, true);
  auto* ringsRow = new QHBoxLayout;
  ringsRow->setContentsMargins(20, 0, 0, 0);
  auto* answerAfter = new QLabel(QStringLiteral("Answer after"), phone);
  answerAfter->setBuddy(rings_);
  ringsRow->addWidget(answerAfter);
  ringsRow->addWidget(rings_);
  ringsRow->addWidget(new QLabel(QStringLiteral("rings."), phone));
  ringsRow->addStretch(1);
  AddRow(phoneGrid, 0, phoneControl_, dtmfPassword_);
  phoneGrid->addLayout(ringsRow, 1, 0, 1, 2);
  phoneGrid->setColumnStretch(0, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(startup);
  left->addWidget(security);
  left->addWidget(restart);
  left->addStretch(1);
  auto* right = new QVBoxLayout;
  right->addWidget(network);
  right->addWidget(phone);
  right->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(identity);
  layout->addLayout(columns);
  layout->addSpacing(4);
  const DialogButtons buttons = MakeDialogButtons(this);
  layout->addLayout(buttons.row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  identity->setMinimumWidth(480);

  // Tab order follows the layout: identification, then the left column's groups, the right
  // column's groups, and finally the buttons.
  QWidget* order[] = {name_,           description_,    autoStart_,       autoLive_,
                      autoHide_,       autoAlarming_,   shellSecurity_,   shellPassword,
                      restartComputer_, restartSettings, webServer_,      httpSettings,
                      networkControl_, networkPassword, networkSecurity_, imagePassword,
                      polling_,        pollingPort_,    phoneControl_,    dtmfPassword_,
                      rings_,          buttons.ok,      buttons.cancel};
  // Chains each control to the next, making 22 calls for the 23 entries.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  name_->setFocus();

  // Only these three boxes affect other controls or notes.
  connect(webServer_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(polling_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(networkSecurity_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  // Each password button passes its kind and caption; ChangePassword limits only the DTMF password
  // to digits.
  connect(shellPassword, &QPushButton::clicked, this,
          [this] { ChangePassword(PasswordKind::kShell, kShellCaption); });
  connect(imagePassword, &QPushButton::clicked, this,
          [this] { ChangePassword(PasswordKind::kImage, kImageCaption); });
  connect(networkPassword, &QPushButton::clicked, this,
          [this] { ChangePassword(PasswordKind::kNetwork, kNetworkCaption); });
  connect(dtmfPassword_, &QPushButton::clicked, this,
          [this] { ChangePassword(PasswordKind::kDtmf, kDtmfCaption); });
  connect(httpSettings, &QPushButton::clicked, this, [this] {
    // Set only when the hook reports a change, and kept even if the dialog is then cancelled.
    if (hooks_.httpSettings && hooks_.httpSettings(this)) webSettingsChanged_ = true;
  });
  connect(restartSettings, &QPushButton::clicked, this, [this] {
    if (hooks_.restartSettings) hooks_.restartSettings(this);
  });
  // Translate while every control with text is still enabled.
  LocaliseDialog(this, *App().textTable);
  // Disabling the group disables every control inside it, including ones created enabled, such as
  // rings_.
  phone->setEnabled(false);
  // Brings dependent controls and notes in line with the starting values.
  UpdateEnabling();
}

void CPreferencesDlg::UpdateEnabling() {
  networkControl_->setEnabled(webServer_->isChecked());
  pollingPort_->setEnabled(polling_->isChecked());
  // This note depends only on whether a network password is stored, while the image note also
  // needs the image password box checked.
  networkNote_->setVisible(passwords_.network.empty());
  imageNote_->setVisible(networkSecurity_->isChecked() && passwords_.image.empty());
}

void CPreferencesDlg::ChangePassword(PasswordKind kind, const char* caption) {
  // Works on a copy, so passwords_ changes only after the store accepted the new password.
  std::string password = passwords_.Of(kind);
  if (!CChangePasswordDlg::Run(password, caption, kind == PasswordKind::kDtmf, this)) return;
  if (!SavePassword(kind, password)) {
    // After a refusal the old password stays in passwords_ and passwordsChanged_ is not set.
    ShowMessage(kPasswordNotStoredMessage, kMbOk | kMbIconError, true);
    return;
  }
  passwords_.Of(kind) = password;
  passwordsChanged_ = true;
  // A password may now be set or empty, so the notes are re-evaluated.
  UpdateEnabling();
}

Preferences CPreferencesDlg::EditedPreferences() const {
  // Starts from prefs_, so fields without a control keep their values.
  Preferences edited = prefs_;
  edited.pcName = name_->text().toStdString();
  edited.pcDescription = description_->text().toStdString();
  edited.autoStart = autoStart_->isChecked();
  edited.autoLive = autoLive_->isChecked();
  edited.autoHide = autoHide_->isChecked();
  edited.autoAlarming = autoAlarming_->isChecked();
  edited.webServer = webServer_->isChecked();
  edited.networkControl = networkControl_->isChecked();
  edited.networkSecurity = networkSecurity_->isChecked();
  edited.polling = polling_->isChecked();
  // The spin box keeps its value within 0..kMaxPollingPort, so the cast never sees a negative
  // number.
  edited.pollingPort = static_cast<std::uint32_t>(pollingPort_->value());
  edited.shellSecurity = shellSecurity_->isChecked();
  edited.restartComputer = restartComputer_->isChecked();
  // Clamped again, matching the clamping done at construction.
  ClampPreferences(edited);
  return edited;
}

PreferencesDialogResult CPreferencesDlg::Run(Preferences& prefs, StationPasswords& passwords,
                                             QWidget* parent, PreferencesDialogHooks hooks) {
  CPreferencesDlg dialog(prefs, passwords, std::move(hooks), parent);
  PreferencesDialogResult result;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Flags and passwords are taken even on cancel, because password changes were already stored.
  result.webSettingsChanged = dialog.WebSettingsChanged();
  result.passwordsChanged = dialog.PasswordsChanged();
  passwords = dialog.Passwords();
  if (!accepted) return result;
  const Preferences edited = dialog.EditedPreferences();
  result.accepted = true;
  // Compared with the caller's unclamped prefs, so a stored out-of-range value clamped for display
  // counts as changed even when nothing was edited.
  result.changed = edited != prefs;
  prefs = edited;
  // Saved on every acceptance, changed or not, after `prefs` holds the edited values.
  SavePreferences(prefs);
  return result;
}

}  // namespace korvan
