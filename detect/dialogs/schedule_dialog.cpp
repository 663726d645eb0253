/*
 * Builds the schedule dialog around one day of minutes, day_, which the clock face and the minute
 * bar both draw and every edit writes into. LoadDate fills day_ from the schedule for a date and
 * ticks the default box when the date has no day of its own. Changing the date or pressing OK
 * first stores day_ as the shown date's own day unless that box is ticked. "Set" copies day_ to
 * the chosen weekday's default; OK saves the schedule, and Cancel calls the schedule's Load.
 */
#include "detect/dialogs/schedule_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/qt/dialog_buttons.h"
#include "detect/dialogs/clock_face.h"
#include "detect/dialogs/minute_bar.h"
#include "detect/week_schedule.h"
#include "support/qt/localise_dialog.h"

namespace korvan {
namespace {

// Combo indices are used both for WeekdayOf's result and as SetWeekday's argument, so this order
// has to agree with theirs.
constexpr const char* kWeekdayNames[kWeekdayCount] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                      "Thursday", "Friday", "Saturday"};

QDate ToQDate(const CalendarDate& date) { return {date.year, date.month, date.day}; }
CalendarDate FromQDate(const QDate& date) { return {date.year(), date.month(), date.day()}; }

// Minute of the day as hours and minutes: 605 gives "10:05".
QString MinuteText(int minute) {
  return QStringLiteral("%1:%2")
      .arg(minute / kMinutesPerHour, 2, 10, QLatin1Char('0'))
      .arg(minute % kMinutesPerHour, 2, 10, QLatin1Char('0'));
}

}  // namespace

CScheduleDialog::CScheduleDialog(CWeekSchedule& schedule, QWidget* parent)
    : QDialog(parent),
      schedule_(schedule),
      date_(new QDateEdit(this)),
      useDefault_(new QCheckBox(QStringLiteral("Give default value"), this)),
      clockFace_(new CClockFace(this)),
      selectActive_(new QCheckBox(QStringLiteral("Select active hours"), this)),
      selectedTime_(new QLineEdit(this)),
      minuteBar_(new CMinuteBar(this)),
      weekday_(new QComboBox(this)),
      set_(new QPushButton(QStringLiteral("Set"), this)) {
  setWindowTitle(QStringLiteral("Schedule"));
  setProperty("helpTopic", kHelpTopic);

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(10);

  date_->setObjectName(QStringLiteral("ctl1005"));
  date_->setCalendarPopup(true);
  // The date format goes through Translate under "Schedule", so a translation can reorder its
  // parts.
  date_->setDisplayFormat(QString::fromStdString(Translate("MMMM/dd/yyyy", "Schedule")));
  date_->setDateRange(QDate(1990, 1, 1), QDate(2037, 1, 1));
  date_->setMinimumWidth(180);
  useDefault_->setObjectName(QStringLiteral("ctl1006"));
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(date_);
  dateRow->addSpacing(12);
  dateRow->addWidget(useDefault_);
  dateRow->addStretch(1);
  layout->addLayout(dateRow);

  auto* hours = new QGroupBox(QStringLiteral("0-24 hours"), this);
  auto* hoursLayout = new QVBoxLayout(hours);
  clockFace_->setObjectName(QStringLiteral("clockFace"));
  clockFace_->setParent(hours);
  hoursLayout->addWidget(clockFace_, 1);
  selectActive_->setObjectName(QStringLiteral("ctl1011"));
  selectActive_->setParent(hours);
  // Ticked at the start, so clicking an hour on the clock turns it on until the box is cleared.
  selectActive_->setChecked(true);
  selectedTime_->setObjectName(QStringLiteral("ctl1010"));
  selectedTime_->setParent(hours);
  // Shows the minute under the pointer only; it takes no input and no focus.
  selectedTime_->setReadOnly(true);
  selectedTime_->setFocusPolicy(Qt::NoFocus);
  selectedTime_->setAlignment(Qt::AlignCenter);
  selectedTime_->setFixedWidth(selectedTime_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 24);
  auto* timeLabel = new QLabel(QStringLiteral("Selected time:"), hours);
  timeLabel->setBuddy(selectedTime_);
  auto* hoursRow = new QHBoxLayout;
  hoursRow->addWidget(selectActive_);
  hoursRow->addStretch(1);
  hoursRow->addWidget(timeLabel);
  hoursRow->addWidget(selectedTime_);
  hoursLayout->addLayout(hoursRow);
  layout->addWidget(hours, 1);

  auto* minutes = new QGroupBox(QStringLiteral("0-60 minutes"), this);
  auto* minutesLayout = new QVBoxLayout(minutes);
  minuteBar_->setObjectName(QStringLiteral("minuteBar"));
  minuteBar_->setParent(minutes);
  minutesLayout->addWidget(minuteBar_);
  layout->addWidget(minutes);

  auto* defaults = new QGroupBox(QStringLiteral("Save as defult"), this);
  auto* defaultsLayout = new QHBoxLayout(defaults);
  weekday_->setObjectName(QStringLiteral("ctl1013"));
  weekday_->setParent(defaults);
  for (const char* name : kWeekdayNames) {
    weekday_->addItem(QString::fromStdString(Translate(name, "Schedule")));
  }
  set_->setObjectName(QStringLiteral("ctl1014"));
  set_->setParent(defaults);
  defaultsLayout->addWidget(weekday_, 1);
  defaultsLayout->addWidget(set_);

  const DialogButtons buttons = MakeDialogButtons(this);
  auto* bottomRow = new QHBoxLayout;
  bottomRow->addWidget(defaults);
  bottomRow->addSpacing(24);
  bottomRow->addLayout(buttons.row);
  buttons.row->setAlignment(Qt::AlignBottom);
  layout->addLayout(bottomRow);

  setTabOrder(date_, useDefault_);
  setTabOrder(useDefault_, selectActive_);
  setTabOrder(selectActive_, weekday_);
  setTabOrder(weekday_, set_);
  setTabOrder(set_, buttons.ok);
  setTabOrder(buttons.ok, buttons.cancel);

  // Both widgets hold a pointer to day_, so after a change to day_ a repaint is all Redraw needs.
  clockFace_->SetMinutes(&day_);
  minuteBar_->SetMinutes(&day_);
  minuteBar_->SetHour(0);
  // The date is set and loaded before dateChanged is connected, so this first setDate does not run
  // ChangeDate and store an unloaded day_.
  date_->setDate(ToQDate(schedule_.Now().date));
  LoadDate(FromQDate(date_->date()));

  connect(date_, &QDateEdit::dateChanged, this, &CScheduleDialog::ChangeDate);
  connect(useDefault_, &QCheckBox::toggled, this, &CScheduleDialog::UseDefaultToggled);
  connect(clockFace_, &CClockFace::MinuteHovered, this, &CScheduleDialog::ShowSelectedTime);
  connect(clockFace_, &CClockFace::HourPainted, this, &CScheduleDialog::PaintHour);
  connect(clockFace_, &CClockFace::HourPicked, minuteBar_, &CMinuteBar::SetHour);
  connect(minuteBar_, &CMinuteBar::MinutesPainted, this, &CScheduleDialog::PaintMinutes);
  connect(set_, &QPushButton::clicked, this, &CScheduleDialog::SetWeekdayDefault);

  date_->setFocus();
  LocaliseDialog(this, *App().textTable);
}

bool CScheduleDialog::HasOwnDay() const { return !useDefault_->isChecked(); }

void CScheduleDialog::LoadDate(const CalendarDate& date) {
  shownDate_ = date;
  // The box is ticked unless the schedule reports a day stored for this very date.
  const int found = schedule_.GetDay(date, day_, -1);
  {
    // Blocked, so setting the box here does not run UseDefaultToggled and remove or store a dated
    // day.
    const QSignalBlocker blocker(useDefault_);
    useDefault_->setChecked(found != kDatedDayFound);
  }
  // A negative weekday selects the first entry.
  weekday_->setCurrentIndex(std::max(WeekdayOf(date), 0));
  selectedTime_->setText(MinuteText(0));
  Redraw();
}

void CScheduleDialog::ChangeDate(const QDate& date) {
  // The day being left is stored before day_ is reloaded for the new date.
  if (HasOwnDay()) schedule_.SetDatedDay(day_, shownDate_);
  LoadDate(FromQDate(date));
}

void CScheduleDialog::UseDefaultToggled(bool useDefault) {
  if (useDefault) {
    // Ticking drops the date's own day and shows what the schedule gives for it without one;
    // clearing stores day_ as the date's own day to edit.
    schedule_.RemoveDatedDay(shownDate_);
    schedule_.GetDay(shownDate_, day_, -1);
    Redraw();
  } else {
    schedule_.SetDatedDay(day_, shownDate_);
  }
}

void CScheduleDialog::PaintHour(int hour) {
  const auto first = day_.begin() + hour * kMinutesPerHour;
  // The whole hour becomes on or off by the box: hour 7 fills minutes 420 to 479.
  std::fill(first, first + kMinutesPerHour, selectActive_->isChecked() ? kMinuteOn : kMinuteOff);
  Redraw();
}

void CScheduleDialog::PaintMinutes(int first, int last, bool on) {
  // last is inclusive, hence the + 1.
  std::fill(day_.begin() + first, day_.begin() + last + 1, on ? kMinuteOn : kMinuteOff);
  Redraw();
}

void CScheduleDialog::ShowSelectedTime(int minute) { selectedTime_->setText(MinuteText(minute)); }

void CScheduleDialog::SetWeekdayDefault() { schedule_.SetWeekday(weekday_->currentIndex(), day_); }

void CScheduleDialog::Redraw() {
  clockFace_->update();
  minuteBar_->update();
}

void CScheduleDialog::accept() {
  // As in ChangeDate, the shown date keeps its own day when the box is clear.
  if (HasOwnDay()) schedule_.SetDatedDay(day_, shownDate_);
  // A schedule that cannot be written stays in force for this run.
  schedule_.Save();
  QDialog::accept();
}

void CScheduleDialog::reject() {
  // Loads the schedule again rather than keeping what this dialog changed in it.
  schedule_.Load();
  QDialog::reject();
}

bool CScheduleDialog::Edit(CWeekSchedule& schedule, QWidget* parent) {
  CScheduleDialog dialog(schedule, parent);
  // True only when the dialog closed with OK.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace korvan
