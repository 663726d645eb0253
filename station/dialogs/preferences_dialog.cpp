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

#include "support/korvan_app.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/localise_dialog.h"
#include "support/qt/control_name.h"

namespace korvan {
namespace {

// The phone channel's default ring count, shown until the phone settings come with it.
constexpr int kDefaultRings = 3;

QCheckBox* MakeCheck(QWidget* parent, const char* text, int id, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(ControlName(id));
  box->setChecked(checked);
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* text, int id, bool enabled) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(ControlName(id));
  button->setAutoDefault(false);
  button->setEnabled(enabled);
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, int id, const std::string& text, std::size_t maxLength) {
  auto* edit = new QLineEdit(QString::fromStdString(text), parent);
  edit->setObjectName(ControlName(id));
  edit->setMaxLength(static_cast<int>(maxLength));
  return edit;
}

QSpinBox* MakeNumber(QWidget* parent, int id, int low, int high, int value, bool arrows) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(ControlName(id));
  spin->setRange(low, high);
  spin->setValue(value);
  spin->setAlignment(Qt::AlignRight);
  if (!arrows) spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
  spin->setFixedWidth(72);
  return spin;
}

// A check box with its push button on the right of the same row.
void AddRow(QGridLayout* grid, int row, QWidget* left, QWidget* right = nullptr) {
  grid->addWidget(left, row, 0);
  if (right != nullptr) grid->addWidget(right, row, 1, Qt::AlignRight);
}

}  // namespace

CPreferencesDlg::CPreferencesDlg(const Preferences& prefs, PreferencesDialogHooks hooks,
                                 QWidget* parent)
    : QDialog(parent), prefs_(prefs), hooks_(std::move(hooks)) {
  ClampPreferences(prefs_);
  setWindowTitle(QStringLiteral("Preferences"));
  setProperty("helpTopic", kHelpTopic);

  // Identification.
  auto* identity = new QGroupBox(QStringLiteral("Identification"), this);
  auto* identityGrid = new QGridLayout(identity);
  name_ = MakeEdit(identity, 1063, prefs_.pcName, kMaxPcNameLength);
  description_ = MakeEdit(identity, 1064, prefs_.pcDescription, kMaxPcDescriptionLength);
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
  autoStart_ = MakeCheck(startup, "Start", 1110, prefs_.autoStart);
  autoLive_ = MakeCheck(startup, "Image on screen", 1111, prefs_.autoLive);
  autoHide_ = MakeCheck(startup, "Hide application", 1113, prefs_.autoHide);
  autoAlarming_ = MakeCheck(startup, "Alarming", 1114, prefs_.autoAlarming);
  for (QWidget* box : {static_cast<QWidget*>(autoStart_), static_cast<QWidget*>(autoLive_),
                       static_cast<QWidget*>(autoHide_), static_cast<QWidget*>(autoAlarming_)}) {
    startupBox->addWidget(box);
  }

  // Computer restart.
  auto* restart = new QGroupBox(QStringLiteral("Maintenance"), this);
  auto* restartGrid = new QGridLayout(restart);
  restartComputer_ = MakeCheck(restart, "Computer restart", 1134, prefs_.restartComputer);
  auto* restartSettings =
      MakeButton(restart, "Settings", 1119, static_cast<bool>(hooks_.restartSettings));
  AddRow(restartGrid, 0, restartComputer_, restartSettings);

  // Servers and remote access.
  auto* network = new QGroupBox(QStringLiteral("Network"), this);
  auto* networkGrid = new QGridLayout(network);
  webServer_ = MakeCheck(network, "Web server", 1127, prefs_.webServer);
  auto* httpSettings = MakeButton(network, "Settings", 1118, static_cast<bool>(hooks_.httpSettings));
  networkControl_ = MakeCheck(network, "Network control", 1129, prefs_.networkControl);
  auto* networkPassword = MakeButton(network, "Change pswd", 1109, false);
  networkSecurity_ = MakeCheck(network, "Password for images", 1106, prefs_.networkSecurity);
  auto* imagePassword = MakeButton(network, "Change pswd", 1112, false);
  polling_ = MakeCheck(network, "Polling port:", 1128, prefs_.polling);
  pollingPort_ = MakeNumber(network, 1131, 0, static_cast<int>(kMaxPollingPort),
                            static_cast<int>(prefs_.pollingPort), false);
  AddRow(networkGrid, 0, webServer_, httpSettings);
  AddRow(networkGrid, 1, networkControl_, networkPassword);
  AddRow(networkGrid, 2, networkSecurity_, imagePassword);
  AddRow(networkGrid, 3, polling_, pollingPort_);
  networkGrid->setColumnStretch(0, 1);

  // Local shell protection.
  auto* security = new QGroupBox(QStringLiteral("Security"), this);
  auto* securityGrid = new QGridLayout(security);
  shellSecurity_ = MakeCheck(security, "Shell security", 1105, prefs_.shellSecurity);
  auto* shellPassword = MakeButton(security, "Change pswd", 1108, false);
  AddRow(securityGrid, 0, shellSecurity_, shellPassword);
  securityGrid->setColumnStretch(0, 1);

  // Remote control by telephone: shown, but the phone channel is not part of this station yet.
  auto* phone = new QGroupBox(QStringLiteral("Phone"), this);
  auto* phoneGrid = new QGridLayout(phone);
  phoneControl_ = MakeCheck(phone, "Phone control", 1130, false);
  auto* dtmfPassword = MakeButton(phone, "Change pswd", 1120, false);
  rings_ = MakeNumber(phone, 1132, kMinRings, kMaxRings, kDefaultRings, true);
  auto* ringsRow = new QHBoxLayout;
  ringsRow->setContentsMargins(20, 0, 0, 0);
  auto* answerAfter = new QLabel(QStringLiteral("Answer after"), phone);
  answerAfter->setBuddy(rings_);
  ringsRow->addWidget(answerAfter);
  ringsRow->addWidget(rings_);
  ringsRow->addWidget(new QLabel(QStringLiteral("rings."), phone));
  ringsRow->addStretch(1);
  AddRow(phoneGrid, 0, phoneControl_, dtmfPassword);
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

  QWidget* order[] = {name_,           description_,    autoStart_,       autoLive_,
                      autoHide_,       autoAlarming_,   shellSecurity_,   shellPassword,
                      restartComputer_, restartSettings, webServer_,      httpSettings,
                      networkControl_, networkPassword, networkSecurity_, imagePassword,
                      polling_,        pollingPort_,    phoneControl_,    dtmfPassword,
                      rings_,          buttons.ok,      buttons.cancel};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  name_->setFocus();

  connect(webServer_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(polling_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(httpSettings, &QPushButton::clicked, this, [this] {
    if (hooks_.httpSettings && hooks_.httpSettings(this)) webSettingsChanged_ = true;
  });
  connect(restartSettings, &QPushButton::clicked, this, [this] {
    if (hooks_.restartSettings) hooks_.restartSettings(this);
  });
  // Translate while every control with text is still enabled.
  LocaliseDialog(this, *App().textTable);
  phone->setEnabled(false);
  UpdateEnabling();
}

void CPreferencesDlg::UpdateEnabling() {
  networkControl_->setEnabled(webServer_->isChecked());
  pollingPort_->setEnabled(polling_->isChecked());
}

Preferences CPreferencesDlg::EditedPreferences() const {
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
  edited.pollingPort = static_cast<std::uint32_t>(pollingPort_->value());
  edited.shellSecurity = shellSecurity_->isChecked();
  edited.restartComputer = restartComputer_->isChecked();
  ClampPreferences(edited);
  return edited;
}

PreferencesDialogResult CPreferencesDlg::Run(Preferences& prefs, QWidget* parent,
                                             PreferencesDialogHooks hooks) {
  CPreferencesDlg dialog(prefs, std::move(hooks), parent);
  PreferencesDialogResult result;
  const bool accepted = dialog.exec() == QDialog::Accepted;
  result.webSettingsChanged = dialog.WebSettingsChanged();
  if (!accepted) return result;
  const Preferences edited = dialog.EditedPreferences();
  result.accepted = true;
  result.changed = edited != prefs;
  prefs = edited;
  SavePreferences(prefs);
  return result;
}

}  // namespace korvan
