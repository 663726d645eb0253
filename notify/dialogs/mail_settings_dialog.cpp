/*
 * Edits a copy of the alarm mail settings in a modal dialog and gives the edited copy back. The
 * constructor builds every control from the passed MailSettings, tags each with a numeric id
 * through Named so LocaliseDialog can replace its text from the text table, then connects the
 * signals and sets the initial type text and enabled states. While the dialog is open, the
 * recipient and server lists hold the entries: a single-line edit mirrors the selected item and
 * writes into it as the user types. EditedSettings reads every control back over the stored copy,
 * and Run applies that result to the channel only when the dialog is accepted.
 */
#include "notify/dialogs/mail_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "notify/mail_channel.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/control_name.h"
#include "support/qt/dialog_buttons.h"
#include "support/qt/dialog_controls.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Entry i names mail type i + 1. ShowType indexes this table with the clamped type minus one, so
// its order must follow the type values from kMailOnlyText upward.
constexpr const char* kTypeTexts[] = {"only text", "only JPG", "text and JPG"};
// Each entry's combo box index is used as the SmtpSecurity value, both when loading and in
// EditedSettings, so the order here must be the enum's order.
constexpr const char* kSecurityTexts[] = {"None (port 25)", "STARTTLS (port 587)", "TLS (port 465)"};

// Texts without a control id, looked up in the text table here.
QString Text(const char* text) { return QString::fromStdString(Translate(text, CMailSettingsDialog::kTitle)); }

QLabel* MakeLabel(const char* text, QWidget* parent) { return new QLabel(Text(text), parent); }

// Takes the range from the settings field table by the stored value's name, so the spin box allows
// exactly what the setting allows. A stored value outside that range is shown, and saved on OK, as
// the nearest bound: 0 under a low of 1 becomes 1.
QSpinBox* MakeNumber(std::string_view valueName, std::uint32_t value, int id, QWidget* parent) {
  const SettingsField<MailSettings>& field = FieldNamed(MailSettingsFields(), valueName);
  auto* spin = Named(new QSpinBox(parent), id);
  spin->setRange(static_cast<int>(field.low), static_cast<int>(field.high));
  spin->setValue(static_cast<int>(std::clamp(value, field.low, field.high)));
  spin->setAlignment(Qt::AlignRight);
  spin->setMinimumWidth(90);
  return spin;
}

// Trims each item, skips those left empty and keeps list order, so the server order shown is the
// order the settings receive. An entry added but never typed into is dropped here.
std::vector<std::string> Entries(const QListWidget* list) {
  std::vector<std::string> entries;
  for (int i = 0; i < list->count(); ++i) {
    const std::string entry = list->item(i)->text().trimmed().toStdString();
    if (!entry.empty()) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

CMailSettingsDialog::CMailSettingsDialog(const MailSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), mailType_(settings.mailType) {
  setWindowTitle(QString::fromLatin1(kTitle));
  setProperty("helpTopic", kHelpTopic);
  auto* layout = new QVBoxLayout(this);

  // Recipients and servers side by side; the server order is the order they are tried in.
  auto* lists = new QGridLayout;
  // The ids are for the list, its edit, the add button and the remove button, in that order.
  recipients_ = MakeList(settings.recipients, 1001, 1003, 1007, 1006);
  servers_ = MakeList(settings.servers, 1002, 1004, 1005, 1008);
  // Holds the up and down arrows and goes in grid column 6, right of the servers list, because
  // each list takes three columns.
  auto* order = Named(new QWidget(this), 1017);
  auto* orderLayout = new QVBoxLayout(order);
  orderLayout->setContentsMargins(0, 0, 0, 0);
  serverUp_ = new QToolButton(order);
  serverUp_->setObjectName(QStringLiteral("up"));
  serverUp_->setArrowType(Qt::UpArrow);
  serverDown_ = new QToolButton(order);
  serverDown_->setObjectName(QStringLiteral("down"));
  serverDown_->setArrowType(Qt::DownArrow);
  orderLayout->addWidget(serverUp_);
  orderLayout->addWidget(serverDown_);
  orderLayout->addStretch(1);
  int column = 0;
  // Recipients take columns 0 to 2 and servers take 3 to 5. Each has its caption across row 0,
  // edit, add and remove in row 1, and the list across row 2.
  for (const auto& [controls, caption] : {std::pair{&recipients_, "Recipients:"}, std::pair{&servers_, "Servers:"}}) {
    auto* label = MakeLabel(caption, this);
    label->setBuddy(controls->edit);
    lists->addWidget(label, 0, column, 1, 3);
    lists->addWidget(controls->edit, 1, column);
    lists->addWidget(controls->add, 1, column + 1);
    lists->addWidget(controls->remove, 1, column + 2);
    lists->addWidget(controls->list, 2, column, 1, 3);
    column += 3;
  }
  lists->addWidget(order, 2, column);
  layout->addLayout(lists);

  auto* message = new QGridLayout;
  subject_ = MakeLineEdit(this, 1009, settings.subject, kMaxMailSubject);
  nick_ = MakeLineEdit(this, 1010, settings.nick, kMaxMailNick);
  ownAddress_ = MakeLineEdit(this, 1011, settings.ownAddress, kMaxMailNick);
  int row = 0;
  for (const auto& [caption, edit] : {std::pair{"Subject:", subject_}, std::pair{"Sender's address:", ownAddress_},
                                      std::pair{"Sender's nick:", nick_}}) {
    auto* label = MakeLabel(caption, this);
    label->setBuddy(edit);
    message->addWidget(label, row, 0);
    message->addWidget(edit, row++, 1, 1, 3);
  }
  // The button names the current mail type, and each click moves to the next type. With the two
  // labels beside it, the row reads as a sentence.
  type_ = Named(new QPushButton(this), 1019);
  message->addWidget(MakeLabel("Send", this), row, 0);
  message->addWidget(type_, row, 1);
  message->addWidget(MakeLabel("messages.", this), row++, 2);
  sizeLimitOn_ = Named(new QCheckBox(QStringLiteral("Mail size limit:"), this), 1013);
  sizeLimitOn_->setChecked(settings.sizeLimitOn);
  sizeLimit_ = MakeNumber("SMTPMax", settings.sizeLimitKb, 1014, this);
  message->addWidget(sizeLimitOn_, row, 0);
  message->addWidget(sizeLimit_, row, 1);
  message->addWidget(MakeLabel("KBytes", this), row++, 2);
  layout->addLayout(message);

  auto* followUps = new QGridLayout;
  continuous_ = Named(new QCheckBox(QStringLiteral("Continous sending"), this), 1112);
  continuous_->setChecked(settings.continuous);
  interval_ = MakeNumber("SMTPContTime", settings.continuousMs, 1114, this);
  seriesLimit_ = Named(new QCheckBox(QStringLiteral("Series of max"), this), 1115);
  seriesLimit_->setChecked(settings.seriesLimit);
  seriesMax_ = MakeNumber("SMTPMaxMailsCount", settings.seriesMax, 1116, this);
  followUps->addWidget(continuous_, 0, 0);
  followUps->addWidget(interval_, 0, 1);
  followUps->addWidget(MakeLabel("msec/image", this), 0, 2);
  followUps->addWidget(seriesLimit_, 1, 0);
  followUps->addWidget(seriesMax_, 1, 1);
  followUps->addWidget(MakeLabel("images", this), 1, 2);
  followUps->addWidget(MakeLabel("Note: these functions are need JPG saving", this), 2, 0, 1, 3);
  layout->addLayout(followUps);

  auto* connection = new QGroupBox(Text("Connection"), this);
  auto* secure = new QGridLayout(connection);
  security_ = Named(new QComboBox(connection), 1201);
  for (const char* text : kSecurityTexts) security_->addItem(Text(text));
  security_->setCurrentIndex(static_cast<int>(settings.security));
  login_ = MakeLineEdit(connection, 1202, settings.login, kMaxMailEntry);
  password_ = MakeLineEdit(connection, 1203, settings.password, kMaxMailEntry);
  password_->setEchoMode(QLineEdit::Password);
  caFile_ = MakeLineEdit(connection, 1204, settings.caFile, 1023);
  // A slow or silent server gives up the mail after this long.
  deadline_ = MakeNumber("SMTPDeadline", settings.deadlineS, 1205, connection);
  row = 0;
  for (const auto& [caption, widget] :
       {std::pair<const char*, QWidget*>{"Encryption:", security_}, std::pair<const char*, QWidget*>{"Login:", login_},
        std::pair<const char*, QWidget*>{"Password:", password_}, std::pair<const char*, QWidget*>{"CA file:", caFile_},
        std::pair<const char*, QWidget*>{"Give up a mail after:", deadline_}}) {
    auto* label = MakeLabel(caption, connection);
    label->setBuddy(widget);
    secure->addWidget(label, row, 0);
    secure->addWidget(widget, row++, 1);
  }
  // The loop leaves row one past its last line, so row - 1 puts the unit beside the deadline. This
  // holds only while the deadline stays the last pair.
  secure->addWidget(MakeLabel("seconds", connection), row - 1, 2);
  layout->addWidget(connection);

  const DialogButtons buttons = MakeDialogButtons(this);
  buttons.ok->setObjectName(QStringLiteral("ctl6"));
  layout->addLayout(buttons.row);
  // The dialog takes the size its layout needs and cannot be resized by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Connections are made only after every control exists, because the handlers reach across
  // controls; for example, EnableList touches the server arrows.
  WireList(recipients_);
  WireList(servers_);
  connect(serverUp_, &QToolButton::clicked, this, [this] { MoveServer(-1); });
  connect(serverDown_, &QToolButton::clicked, this, [this] { MoveServer(1); });
  connect(type_, &QPushButton::clicked, this, [this] { CycleType(); });
  for (QCheckBox* box : {sizeLimitOn_, continuous_, seriesLimit_}) {
    connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
  }
  // Translation runs once every control is built and named. ShowType then gives the type button
  // its text through Text, and UpdateEnabling sets the spin boxes from the loaded check states.
  LocaliseDialog(this, *App().textTable);
  ShowType();
  UpdateEnabling();
}

// Runs before any signal is connected, so selecting the first row here fires no handler, and the
// edit is filled by hand instead. With no entries, nothing is selected and the edit starts empty.
CMailSettingsDialog::ListControls CMailSettingsDialog::MakeList(const std::vector<std::string>& entries, int listId,
                                                                int editId, int addId, int removeId) {
  ListControls controls;
  controls.list = Named(new QListWidget(this), listId);
  for (const std::string& entry : entries) controls.list->addItem(QString::fromStdString(entry));
  controls.edit = MakeLineEdit(this, editId, {}, kMaxMailEntry);
  controls.add = Named(new QPushButton(QStringLiteral("+"), this), addId);
  controls.remove = Named(new QPushButton(QStringLiteral("-"), this), removeId);
  for (QPushButton* button : {controls.add, controls.remove}) button->setFixedWidth(28);
  if (controls.list->count() > 0) {
    controls.list->setCurrentRow(0);
    controls.edit->setText(controls.list->item(0)->text());
  }
  return controls;
}

void CMailSettingsDialog::WireList(const ListControls& controls) {
  // Shows the newly selected item's text in the edit, or clears it when the row is -1 because the
  // list is empty. The edit's signals are blocked while its text is set.
  connect(controls.list, &QListWidget::currentRowChanged, this, [this, controls](int row) {
    const QSignalBlocker quiet(controls.edit);
    controls.edit->setText(row >= 0 ? controls.list->item(row)->text() : QString());
    EnableList(controls);
  });
  // textEdited fires only for user typing, not for setText, so only real edits are written into
  // the selected item. EditedSettings reads the list items, not the edit.
  connect(controls.edit, &QLineEdit::textEdited, this, [controls](const QString& text) {
    if (QListWidgetItem* item = controls.list->currentItem()) item->setText(text);
  });
  connect(controls.add, &QPushButton::clicked, this, [this, controls] { AddEntry(controls); });
  connect(controls.remove, &QPushButton::clicked, this, [this, controls] { RemoveEntry(controls); });
  EnableList(controls);
}

// Appends an empty item and selects it, which clears the edit; focus then moves to the edit so
// typing fills the new entry. If left empty, Entries drops it.
void CMailSettingsDialog::AddEntry(const ListControls& controls) {
  controls.list->addItem(QString());
  controls.list->setCurrentRow(controls.list->count() - 1);
  EnableList(controls);
  controls.edit->setFocus();
}

// Does nothing when no row is selected. takeItem hands the item over, so it is deleted here.
// Afterwards the first row is selected, or none when the list is empty, which disables the edit
// and the remove button.
void CMailSettingsDialog::RemoveEntry(const ListControls& controls) {
  const int row = controls.list->currentRow();
  if (row < 0) return;
  delete controls.list->takeItem(row);
  controls.list->setCurrentRow(controls.list->count() > 0 ? 0 : -1);
  EnableList(controls);
}

// The edit and the remove button need a selected row. For the servers list, told apart by its
// pointer, the order arrows follow the same rule.
void CMailSettingsDialog::EnableList(const ListControls& controls) {
  const bool selected = controls.list->currentRow() >= 0;
  controls.edit->setEnabled(selected);
  controls.remove->setEnabled(selected);
  if (controls.list == servers_.list) {
    serverUp_->setEnabled(selected);
    serverDown_->setEnabled(selected);
  }
}

// A step of -1 moves the selected server up and +1 moves it down; a move past either end is
// ignored. For example, with three servers the last one (row 2) moving down gives target 3, and
// nothing happens. The item is reselected so the arrows keep acting on it.
void CMailSettingsDialog::MoveServer(int step) {
  QListWidget* list = servers_.list;
  const int row = list->currentRow();
  const int target = row + step;
  if (row < 0 || target < 0 || target >= list->count()) return;
  list->insertItem(target, list->takeItem(row));
  list->setCurrentRow(target);
}

// Advances through 1, 2 and so on up to kMailTextAndJpg, then wraps to 1, since kMailTextAndJpg %
// kMailTextAndJpg + 1 is 1. A stored value of 0 also becomes 1.
void CMailSettingsDialog::CycleType() {
  mailType_ = mailType_ % kMailTextAndJpg + 1;
  ShowType();
}

// Clamps only for display, so an out-of-range stored type cannot index past kTypeTexts. mailType_
// itself stays as loaded, and EditedSettings returns it unchanged until the button is clicked.
void CMailSettingsDialog::ShowType() {
  const std::uint32_t type = std::clamp<std::uint32_t>(mailType_, kMailOnlyText, kMailTextAndJpg);
  type_->setText(Text(kTypeTexts[type - 1]));
}

// Each number can be edited only while its check box is on. EditedSettings still reads disabled
// numbers, so their values are kept.
void CMailSettingsDialog::UpdateEnabling() {
  sizeLimit_->setEnabled(sizeLimitOn_->isChecked());
  interval_->setEnabled(continuous_->isChecked());
  seriesMax_->setEnabled(seriesLimit_->isChecked());
}

// Starts from the loaded copy so fields without a control survive. Address, login and CA file are
// trimmed, while subject, nick and password keep their spaces. max(0, index) maps the -1 of a
// combo with no selection to the first security choice.
MailSettings CMailSettingsDialog::EditedSettings() const {
  MailSettings edited = settings_;
  edited.recipients = Entries(recipients_.list);
  edited.servers = Entries(servers_.list);
  edited.subject = subject_->text().toStdString();
  edited.nick = nick_->text().toStdString();
  edited.ownAddress = ownAddress_->text().trimmed().toStdString();
  edited.mailType = mailType_;
  edited.sizeLimitOn = sizeLimitOn_->isChecked();
  edited.sizeLimitKb = static_cast<std::uint32_t>(sizeLimit_->value());
  edited.continuous = continuous_->isChecked();
  edited.continuousMs = static_cast<std::uint32_t>(interval_->value());
  edited.seriesLimit = seriesLimit_->isChecked();
  edited.seriesMax = static_cast<std::uint32_t>(seriesMax_->value());
  edited.security = static_cast<SmtpSecurity>(std::max(0, security_->currentIndex()));
  edited.login = login_->text().trimmed().toStdString();
  edited.password = password_->text().toStdString();
  edited.caFile = caFile_->text().trimmed().toStdString();
  edited.deadlineS = static_cast<std::uint32_t>(deadline_->value());
  return edited;
}

// A cancelled dialog leaves the channel untouched. On OK, the channel receives the whole edited
// copy through Apply.
bool CMailSettingsDialog::Run(CAlarmMailChannel& channel, QWidget* parent) {
  CMailSettingsDialog dialog(channel.Settings(), parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  channel.Apply(dialog.EditedSettings());
  return true;
}

}  // namespace korvan
