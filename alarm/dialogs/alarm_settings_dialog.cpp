/*
 * A modeless window that edits the alarm settings held by the sequencer, switches alarm channels
 * directly and shows the alarm log. Each programmatic show copies the sequencer's settings into
 * the controls; closing in any way gathers the controls into settings, hands them to the
 * sequencer, restarts the report timer, saves what the sequencer holds and calls `closed`. Channel
 * check boxes act on the channel objects at once, while the alarming switch reaches the sequencer
 * only on close. Buttons for optional callbacks stay disabled while their callback is empty. The
 * log view is filled from the log and follows it through a subscription that the destructor ends.
 */
#include "alarm/dialogs/alarm_settings_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "alarm/alarm_log.h"
#include "alarm/alarm_sequencer.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/localise_dialog.h"
#include "support/qt/control_name.h"

namespace korvan {
namespace {

// Labels and groups carry ids of their own so that the text table reaches them.
constexpr int kCtlChannelsGroup = 2100;
// Continues the series started by kCtlChannelsGroup; the input controls use their own numbers.
constexpr int kCtlAlarmGroup = 2101;
constexpr int kCtlMotionGroup = 2102;
constexpr int kCtlReportGroup = 2103;
constexpr int kCtlLogGroup = 2104;
constexpr int kCtlMarginUnit = 2105;
constexpr int kCtlDownTimeUnit = 2106;
constexpr int kCtlMinimumUnit = 2107;
constexpr int kCtlAliveLabel = 2108;
constexpr int kCtlAliveUnit = 2109;
constexpr int kCtlKorvanUrlLabel = 2110;
constexpr int kCtlRelativUrlLabel = 2111;

// The literals are plain Latin-1; localising replaces them by control id.
QString Text(const char* text) { return QString::fromLatin1(text); }

// For texts changed after localising, such as the two toggle buttons, looked up with the dialog's
// title as context.
QString Translated(const char* text) {
  return QString::fromStdString(Translate(text, CAlarmSettingsDialog::kTitle));
}

// A number field with the range its stored value has.
QSpinBox* MakeNumber(int id, std::string_view valueName, QWidget* parent) {
  // The range comes from the loader's own table, e.g. "MinimumLength" gives 100..4000, so the spin
  // box accepts only what loading would keep.
  const SettingsField<AlarmSettings>& field = FieldNamed(AlarmSettingsFields(), valueName);
  auto* spin = Named(new QSpinBox(parent), id);
  // All bounds in the table fit an int (the largest is 9000).
  spin->setRange(static_cast<int>(field.low), static_cast<int>(field.high));
  spin->setAlignment(Qt::AlignRight);
  spin->setMinimumWidth(80);
  return spin;
}

// A text field no longer than its stored value may be.
void LimitText(QLineEdit* edit, std::string_view valueName) {
  // E.g. "PROXYServer" allows 99 characters.
  edit->setMaxLength(static_cast<int>(FieldNamed(AlarmSettingsFields(), valueName).maxLength));
}

QLabel* MakeLabel(int id, const char* text, QWidget* parent) {
  return Named(new QLabel(Text(text), parent), id);
}

QGroupBox* MakeGroup(int id, const char* title, QWidget* parent) {
  return Named(new QGroupBox(Text(title), parent), id);
}

// Every range starts at 0 or above, so the cast never wraps.
std::uint32_t Value(const QSpinBox* spin) { return static_cast<std::uint32_t>(spin->value()); }

// Capping at the maximum before the cast keeps a large stored number from turning negative as an
// int; e.g. a DownTime of 10000 shows as 9000.
void SetValue(QSpinBox* spin, std::uint32_t value) {
  spin->setValue(static_cast<int>(std::min<std::uint32_t>(value, static_cast<std::uint32_t>(spin->maximum()))));
}

}  // namespace

CAlarmSettingsDialog::CAlarmSettingsDialog(CAlarmSequencer& sequencer, CAlarmLog& log,
                                           QWidget* parent)
    : QDialog(parent), sequencer_(sequencer), log_(log) {
  setWindowTitle(Text(kTitle));
  setProperty("helpTopic", kHelpTopic);
  // Modeless, so the main window stays usable while alarms are watched here.
  setModal(false);

  auto* columns = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right);

  // Notification channels and how they share the modem.
  auto* channelsGroup = MakeGroup(kCtlChannelsGroup, " Alarm channels ", this);
  BuildChannels(channelsGroup);
  left->addWidget(channelsGroup);

  // How long an alarm lasts and whether it may come again.
  auto* alarmGroup = MakeGroup(kCtlAlarmGroup, " Alarming ", this);
  auto* alarmGrid = new QGridLayout(alarmGroup);
  // Margin and Continue share a parent and are therefore mutually exclusive radio buttons.
  margin_ = Named(new QRadioButton(Text("Margin:"), alarmGroup), 1116);
  marginTime_ = MakeNumber(1063, "AlarmMarginTime", alarmGroup);
  continueAlarm_ = Named(new QRadioButton(Text("Continue"), alarmGroup), 1117);
  alarmGrid->addWidget(margin_, 0, 0);
  alarmGrid->addWidget(marginTime_, 0, 1);
  alarmGrid->addWidget(MakeLabel(kCtlMarginUnit, "sec", alarmGroup), 0, 2);
  alarmGrid->addWidget(continueAlarm_, 1, 0, 1, 3);
  alarmOnce_ = Named(new QCheckBox(Text("Only once"), alarmGroup), 1115);
  // Init clears the once latch; it is enabled only while "Only once" is ticked and the latch is
  // set.
  init_ = Named(new QPushButton(Text("Init"), alarmGroup), 1080);
  alarmGrid->addWidget(alarmOnce_, 2, 0);
  alarmGrid->addWidget(init_, 2, 1);
  // Flips disableAll_, which reaches the sequencer only when the window closes.
  toggleAlarming_ = Named(new QPushButton(Text("Disable alarming"), alarmGroup), 1081);
  alarmGrid->addWidget(toggleAlarming_, 3, 0, 1, 3);
  alarmGrid->setColumnStretch(3, 1);
  left->addWidget(alarmGroup);
  left->addStretch(1);

  // Motion detection.
  auto* motionGroup = MakeGroup(kCtlMotionGroup, "Motion detection", this);
  auto* motionGrid = new QGridLayout(motionGroup);
  masking_ = Named(new QPushButton(Text("Masking"), motionGroup), 1075);
  sensitivity_ = Named(new QPushButton(Text("Sensitivity"), motionGroup), 1076);
  schedule_ = Named(new QPushButton(Text("Schedule"), motionGroup), 1077);
  auto* motionButtons = new QHBoxLayout;
  motionButtons->addWidget(masking_);
  motionButtons->addWidget(sensitivity_);
  motionButtons->addWidget(schedule_);
  motionGrid->addLayout(motionButtons, 0, 0, 1, 4);
  // Unlike alarming, detection is switched at once through setDetectionEnabled.
  toggleDetection_ = Named(new QPushButton(Text("Disable detection"), motionGroup), 1078);
  motionGrid->addWidget(toggleDetection_, 1, 0, 1, 4);
  smallImage_ = Named(new QCheckBox(Text("Use scaled image"), motionGroup), 1104);
  motionGrid->addWidget(smallImage_, 2, 0, 1, 4);
  downcount_ = Named(new QCheckBox(Text("Countdown for"), motionGroup), 1105);
  downTime_ = MakeNumber(1119, "DownTime", motionGroup);
  auto* downUnit = MakeLabel(kCtlDownTimeUnit, "sec", motionGroup);
  motionGrid->addWidget(downcount_, 3, 0);
  motionGrid->addWidget(downTime_, 3, 1);
  motionGrid->addWidget(downUnit, 3, 2);
  minimum_ = Named(new QCheckBox(Text("Min length:"), motionGroup), 1120);
  minimumLength_ = MakeNumber(1114, "MinimumLength", motionGroup);
  auto* minimumUnit = MakeLabel(kCtlMinimumUnit, "msec", motionGroup);
  motionGrid->addWidget(minimum_, 4, 0);
  motionGrid->addWidget(minimumLength_, 4, 1);
  motionGrid->addWidget(minimumUnit, 4, 2);
  screenSaver_ = Named(new QCheckBox(Text("Screen saver trigger"), motionGroup), 1106);
  motionGrid->addWidget(screenSaver_, 5, 0, 1, 4);
  motionGrid->setColumnStretch(3, 1);
  right->addWidget(motionGroup);

  // Report to the central registration server.
  auto* reportGroup = MakeGroup(kCtlReportGroup, " Send IP address ", this);
  auto* reportGrid = new QGridLayout(reportGroup);
  sendIp_ = Named(new QCheckBox(Text("When alarming"), reportGroup), 1073);
  sendAlways_ = Named(new QCheckBox(Text("Always send"), reportGroup), 1079);
  reportGrid->addWidget(sendIp_, 0, 0, 1, 2);
  reportGrid->addWidget(sendAlways_, 0, 2, 1, 2);
  aliveTime_ = MakeNumber(1113, "AliveTime", reportGroup);
  auto* aliveLabel = MakeLabel(kCtlAliveLabel, "Time to live:", reportGroup);
  aliveLabel->setBuddy(aliveTime_);
  reportGrid->addWidget(aliveLabel, 1, 0);
  reportGrid->addWidget(aliveTime_, 1, 1);
  reportGrid->addWidget(MakeLabel(kCtlAliveUnit, "sec", reportGroup), 1, 2);
  auto* korvanLabel = MakeLabel(kCtlKorvanUrlLabel, "Korvan central URL:", reportGroup);
  korvanUrl_ = Named(new QLineEdit(reportGroup), 1111);
  LimitText(korvanUrl_, "KorvanURL");
  korvanLabel->setBuddy(korvanUrl_);
  reportGrid->addWidget(korvanLabel, 2, 0);
  reportGrid->addWidget(korvanUrl_, 2, 1, 1, 3);
  auto* relativLabel = MakeLabel(kCtlRelativUrlLabel, "Relativ local URL:", reportGroup);
  relativUrl_ = Named(new QLineEdit(reportGroup), 1112);
  LimitText(relativUrl_, "RelativURL");
  relativLabel->setBuddy(relativUrl_);
  reportGrid->addWidget(relativLabel, 3, 0);
  reportGrid->addWidget(relativUrl_, 3, 1, 1, 3);
  proxyUse_ = Named(new QCheckBox(Text("Use Proxy:"), reportGroup), 1013);
  proxyServer_ = Named(new QLineEdit(reportGroup), 1121);
  LimitText(proxyServer_, "PROXYServer");
  reportGrid->addWidget(proxyUse_, 4, 0);
  reportGrid->addWidget(proxyServer_, 4, 1, 1, 3);
  reportGrid->setColumnStretch(3, 1);
  right->addWidget(reportGroup);
  right->addStretch(1);

  // The progress log, newest line last.
  auto* logGroup = MakeGroup(kCtlLogGroup, " Alarm log ", this);
  auto* logLayout = new QHBoxLayout(logGroup);
  logList_ = new QListWidget(logGroup);
  logList_->setObjectName(QStringLiteral("alarmLog"));
  // The log is read-only text, so nothing in it can be selected.
  logList_->setSelectionMode(QAbstractItemView::NoSelection);
  logList_->setMinimumHeight(120);
  logList_->setMinimumWidth(520);
  logLayout->addWidget(logList_, 1);
  auto* clear = Named(new QPushButton(Text("Clear"), logGroup), 1062);
  auto* logButtons = new QVBoxLayout;
  logButtons->addWidget(clear);
  logButtons->addStretch(1);
  logLayout->addLayout(logButtons);

  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  auto* close = Named(new QPushButton(Text("Close"), this), 1061);
  close->setDefault(true);
  closeRow->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(logGroup, 1);
  layout->addLayout(closeRow);

  // Kept in the window so that their values travel with the settings, but not offered.
  for (QWidget* hidden : std::initializer_list<QWidget*>{minimum_, minimumLength_, minimumUnit,
                                                         screenSaver_, korvanLabel, korvanUrl_}) {
    // Hidden controls are still loaded and read back, so their stored values pass through
    // unchanged.
    hidden->hide();
  }

  // toggled fires on both radio buttons' changes, so either choice updates the margin field.
  connect(margin_, &QRadioButton::toggled, this, [this] { UpdateEnabling(); });
  connect(downcount_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(minimum_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(alarmOnce_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  connect(proxyUse_, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  // After clearing, Init disables itself because the latch is no longer set.
  connect(init_, &QPushButton::clicked, this, [this] {
    sequencer_.ClearOnceLatch();
    UpdateEnabling();
  });
  connect(toggleAlarming_, &QPushButton::clicked, this, [this] { ToggleAlarming(); });
  connect(toggleDetection_, &QPushButton::clicked, this, [this] { ToggleDetection(); });
  // The button captures a pointer to the std::function member, not its value, so a callback
  // assigned after construction still works; an empty one makes the click do nothing.
  auto lend = [this](QPushButton* button, std::function<void()> CAlarmSettingsDialog::*action) {
    connect(button, &QPushButton::clicked, this, [this, action] {
      if (this->*action) (this->*action)();
    });
  };
  lend(masking_, &CAlarmSettingsDialog::openMasking);
  lend(sensitivity_, &CAlarmSettingsDialog::openSensitivity);
  lend(schedule_, &CAlarmSettingsDialog::openSchedule);
  connect(clear, &QPushButton::clicked, this, [this] { ClearLog(); });
  connect(close, &QPushButton::clicked, this, [this] { CloseWindow(); });

  // Earlier lines are copied first so the view starts complete; later ones arrive through the
  // subscription.
  for (const std::string& line : log_.Lines()) AddLogLine(QString::fromStdString(line));
  // The handle lets the destructor remove this listener.
  logListener_ = log_.Subscribe([this](const std::string& line) {
    AddLogLine(QString::fromStdString(line));
    UpdateEnabling();  // an alarm may have set the once latch
  });

  // Runs before LoadControls, which then sets the toggle button texts through Translated.
  LocaliseDialog(this, *App().textTable);
  LoadControls();
}

// Without this the log would call a listener holding a destroyed `this`.
CAlarmSettingsDialog::~CAlarmSettingsDialog() { log_.Unsubscribe(logListener_); }

namespace {
// Channels are looked up through the sequencer at each use, so rows keep working after SetChannels
// replaces them.
IAlarmChannelSwitch* PhoneOf(const CAlarmSequencer& s) { return s.Channels().phone; }
IAlarmChannelSwitch* MailOf(const CAlarmSequencer& s) { return s.Channels().mail; }
IAlarmChannelSwitch* FtpOf(const CAlarmSequencer& s) { return s.Channels().ftp; }
IAlarmChannelSwitch* SoundOf(const CAlarmSequencer& s) { return s.Channels().sound; }
IAlarmChannelSwitch* DialUpOf(const CAlarmSequencer& s) { return s.Channels().dialUp; }
IAlarmChannelSwitch* ScriptsOf(const CAlarmSequencer& s) { return s.Channels().scripts; }
}  // namespace

// Builds one row per alarm channel with an on/off box and a settings button, then the two modem
// choices below them.
void CAlarmSettingsDialog::BuildChannels(QGroupBox* group) {
  struct Row {
    int enableId;
    int settingsId;
    const char* text;
    IAlarmChannelSwitch* (*channel)(const CAlarmSequencer&);
    std::function<void()> CAlarmSettingsDialog::*open;
  };
  // Each row pairs the control ids with its channel lookup and the callback its settings button
  // calls.
  const Row rows[] = {
      {1045, 1046, "Phone alarm:", PhoneOf, &CAlarmSettingsDialog::openPhoneSettings},
      {1047, 1048, "Send mails:", MailOf, &CAlarmSettingsDialog::openMailSettings},
      {1049, 1050, "FTP upload:", FtpOf, &CAlarmSettingsDialog::openFtpSettings},
      {1051, 1052, "Sound alarm:", SoundOf, &CAlarmSettingsDialog::openSoundSettings},
      {1058, 1059, "Auto dial-up:", DialUpOf, &CAlarmSettingsDialog::openDialUpSettings},
      {1060, 1068, "Scripting:", ScriptsOf, &CAlarmSettingsDialog::openScriptSettings},
  };
  auto* grid = new QGridLayout(group);
  int line = 0;
  for (const Row& row : rows) {
    ChannelRow channel;
    channel.enable = Named(new QCheckBox(Text(row.text), group), row.enableId);
    channel.settings = Named(new QPushButton(Text("Settings"), group), row.settingsId);
    channel.channel = row.channel;
    channel.open = row.open;
    grid->addWidget(channel.enable, line, 0);
    grid->addWidget(channel.settings, line, 1);
    // A click goes straight to the channel, which keeps the switch with its own settings.
    connect(channel.enable, &QCheckBox::clicked, this, [this, row](bool on) {
      // A click on a missing channel is ignored; UpdateEnabling keeps such a box disabled anyway.
      if (IAlarmChannelSwitch* target = row.channel(sequencer_)) target->SetOn(on);
    });
    connect(channel.settings, &QPushButton::clicked, this, [this, row] {
      // After the channel's settings callback returns, the boxes are read again since those
      // settings may have switched the channel.
      if (!(this->*row.open)) return;
      (this->*row.open)();
      ReadChannelSwitches();
    });
    channels_.push_back(channel);
    ++line;
  }
  // These share the group as parent, so exactly one stays checked.
  oneModem_ = Named(new QRadioButton(Text("Voice alarm, dial-up"), group), 1055);
  twoModems_ = Named(new QRadioButton(Text("Use different modems"), group), 1057);
  grid->addWidget(oneModem_, line++, 0, 1, 2);
  grid->addWidget(twoModems_, line, 0, 1, 2);
  grid->setColumnStretch(0, 1);
}

// Copies the sequencer's settings into the controls; alarming and detection have no check box and
// are kept in members.
void CAlarmSettingsDialog::LoadControls() {
  const AlarmSettings& s = sequencer_.Settings();
  (s.alarmType == kAlarmTypeTwoModems ? twoModems_ : oneModem_)->setChecked(true);
  (s.marginType == kMarginContinue ? continueAlarm_ : margin_)->setChecked(true);
  SetValue(marginTime_, s.marginTime);
  alarmOnce_->setChecked(s.alarmOnce);
  disableAll_ = s.disableAll;
  downcount_->setChecked(s.downcount);
  SetValue(downTime_, s.downTime);
  smallImage_->setChecked(s.smallImage);
  // Remembered so that closing can tell whether the scaled-image choice changed.
  smallImageShown_ = s.smallImage;
  // The live detection state wins over the stored "EnableMotion" when the callback is set.
  detectionOn_ = detectionEnabled ? detectionEnabled() : s.enableMotion;
  minimum_->setChecked(s.minimum);
  SetValue(minimumLength_, s.minimumLength);
  screenSaver_->setChecked(s.screenSaverTrigger);
  sendIp_->setChecked(s.sendIp);
  sendAlways_->setChecked(s.sendAlways);
  SetValue(aliveTime_, s.aliveTime);
  korvanUrl_->setText(QString::fromStdString(s.korvanUrl));
  relativUrl_->setText(QString::fromStdString(s.relativUrl));
  proxyUse_->setChecked(s.proxyUse);
  proxyServer_->setText(QString::fromStdString(s.proxyServer));
  ReadChannelSwitches();
  UpdateToggleTexts();
  UpdateEnabling();
}

void CAlarmSettingsDialog::ReadChannelSwitches() {
  for (const ChannelRow& row : channels_) {
    const IAlarmChannelSwitch* channel = row.channel(sequencer_);
    // A missing channel shows as off.
    row.enable->setChecked(channel && channel->IsOn());
  }
  UpdateEnabling();
}

// Keeps each control enabled only while the choice it depends on is on.
void CAlarmSettingsDialog::UpdateEnabling() {
  marginTime_->setEnabled(margin_->isChecked());
  downTime_->setEnabled(downcount_->isChecked());
  minimumLength_->setEnabled(minimum_->isChecked());
  proxyServer_->setEnabled(proxyUse_->isChecked());
  init_->setEnabled(alarmOnce_->isChecked() && sequencer_.OnceLatched());
  for (const ChannelRow& row : channels_) {
    // A channel that this station does not have yet keeps its switch disabled.
    row.enable->setEnabled(!disableAll_ && row.channel(sequencer_) != nullptr);
    // A settings button without a callback stays disabled.
    row.settings->setEnabled(static_cast<bool>(this->*row.open));
  }
  masking_->setEnabled(static_cast<bool>(openMasking));
  sensitivity_->setEnabled(static_cast<bool>(openSensitivity));
  schedule_->setEnabled(static_cast<bool>(openSchedule));
}

void CAlarmSettingsDialog::UpdateToggleTexts() {
  toggleAlarming_->setText(Translated(disableAll_ ? "Enable alarming" : "Disable alarming"));
  // The buttons name the action, so they show the opposite of the current state.
  toggleDetection_->setText(Translated(detectionOn_ ? "Disable detection" : "Enable detection"));
}

void CAlarmSettingsDialog::ToggleAlarming() {
  disableAll_ = !disableAll_;
  UpdateToggleTexts();
  UpdateEnabling();
}

void CAlarmSettingsDialog::ToggleDetection() {
  detectionOn_ = !detectionOn_;
  // Detection changes without waiting for Close; the stored "EnableMotion" follows on close.
  if (setDetectionEnabled) setDetectionEnabled(detectionOn_);
  UpdateToggleTexts();
}

void CAlarmSettingsDialog::AddLogLine(const QString& line) {
  QScrollBar* bar = logList_->verticalScrollBar();
  // Measured before adding, since the new item moves the maximum.
  const bool atEnd = bar->value() == bar->maximum();
  logList_->addItem(line);
  // Oldest lines go first, e.g. with one line over the capacity only item 0 is removed.
  while (logList_->count() > static_cast<int>(CAlarmLog::kDefaultCapacity)) {
    delete logList_->takeItem(0);
  }
  // Follow the newest line unless the user has scrolled back to read.
  if (atEnd) logList_->scrollToBottom();
}

void CAlarmSettingsDialog::ClearLog() {
  logList_->clear();
  // Clears the log itself too, so reopening the window does not bring the lines back.
  log_.Clear();
}

// Builds settings from the controls; texts lose surrounding spaces.
AlarmSettings CAlarmSettingsDialog::EditedSettings() const {
  AlarmSettings s = sequencer_.Settings();
  s.alarmType = twoModems_->isChecked() ? kAlarmTypeTwoModems : kAlarmTypeOneModem;
  s.marginType = continueAlarm_->isChecked() ? kMarginContinue : kMarginAfterLastMotion;
  s.marginTime = Value(marginTime_);
  s.alarmOnce = alarmOnce_->isChecked();
  s.disableAll = disableAll_;
  s.downcount = downcount_->isChecked();
  s.downTime = Value(downTime_);
  s.smallImage = smallImage_->isChecked();
  // Prefers the live detection state, as LoadControls does.
  s.enableMotion = detectionEnabled ? detectionEnabled() : detectionOn_;
  s.minimum = minimum_->isChecked();
  s.minimumLength = Value(minimumLength_);
  s.screenSaverTrigger = screenSaver_->isChecked();
  s.sendIp = sendIp_->isChecked();
  s.sendAlways = sendAlways_->isChecked();
  s.aliveTime = Value(aliveTime_);
  s.korvanUrl = korvanUrl_->text().trimmed().toStdString();
  s.relativUrl = relativUrl_->text().trimmed().toStdString();
  s.proxyUse = proxyUse_->isChecked();
  s.proxyServer = proxyServer_->text().trimmed().toStdString();
  return s;
}

void CAlarmSettingsDialog::CloseWindow() {
  // A half-typed number falls back to the last value its field accepted.
  for (QSpinBox* spin : {marginTime_, downTime_, minimumLength_, aliveTime_}) spin->interpretText();
  // The sequencer clamps what it takes; what it holds is what is saved.
  sequencer_.SetSettings(EditedSettings());
  // Read back after SetSettings so that the clamped values are the ones compared and saved.
  const AlarmSettings& stored = sequencer_.Settings();
  // Compared with the value shown at the last load, so a change made and undone in one session
  // reports false.
  const bool smallImageChanged = stored.smallImage != smallImageShown_;
  // Lets a changed "AliveTime" take effect now instead of after the running period.
  sequencer_.RestartReportTimer();
  SaveAlarmSettings(stored);
  hide();
  // The flag lets the main window react to a change of the scaled-image choice.
  if (closed) closed(smallImageChanged);
}

void CAlarmSettingsDialog::showEvent(QShowEvent* event) {
  // Only a programmatic show reloads; a show from the window system, such as restoring from
  // minimised, keeps unsaved edits.
  if (!event->spontaneous()) LoadControls();
  QDialog::showEvent(event);
}

void CAlarmSettingsDialog::closeEvent(QCloseEvent* event) {
  // The close box stores like "Close", so the main window always hears that the window went.
  event->ignore();
  if (isVisible()) CloseWindow();
}

void CAlarmSettingsDialog::reject() {
  // Escape also stores instead of discarding; the visibility check stops a second store when
  // already hidden.
  if (isVisible()) CloseWindow();
}

}  // namespace korvan
