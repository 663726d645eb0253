#pragma once
// "Schedule": edits a weekly schedule one day at a time on a 24-hour clock face and a minute bar.
// Edits go straight into the schedule; "OK" saves it to its file, "Cancel" reloads it from there.
#include <QDialog>

#include "detect/day_record.h"
#include "platform/clock.h"
#include "detect/schedule_editor.h"

class QCheckBox;
class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace korvan {

class CClockFace;
class CMinuteBar;
class CWeekSchedule;

class CScheduleDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 630;

  explicit CScheduleDialog(CWeekSchedule& schedule, QWidget* parent = nullptr);

  // Runs the dialog modally on `schedule`; true when it was closed with "OK".
  static bool Edit(CWeekSchedule& schedule, QWidget* parent);

  CalendarDate ShownDate() const { return shownDate_; }
  const DayMinutes& ShownMinutes() const { return day_; }

  void accept() override;
  void reject() override;

 private:
  void LoadDate(const CalendarDate& date);
  void ChangeDate(const QDate& date);
  void UseDefaultToggled(bool useDefault);
  void PaintHour(int hour);
  void PaintMinutes(int first, int last, bool on);
  void ShowSelectedTime(int minute);
  void SetWeekdayDefault();
  void Redraw();
  bool HasOwnDay() const;

  CWeekSchedule& schedule_;
  CalendarDate shownDate_;
  DayMinutes day_{};  // the minutes of the shown date, as edited

  QDateEdit* date_;
  QCheckBox* useDefault_;
  CClockFace* clockFace_;
  QCheckBox* selectActive_;
  QLineEdit* selectedTime_;
  CMinuteBar* minuteBar_;
  QComboBox* weekday_;
  QPushButton* set_;
};

// The desktop's schedule editor: the dialog over `parent`.
class CQtScheduleEditor final : public IScheduleEditor {
 public:
  explicit CQtScheduleEditor(QWidget* parent = nullptr) : parent_(parent) {}
  void EditSchedule(CWeekSchedule& schedule) override { CScheduleDialog::Edit(schedule, parent_); }

 private:
  QWidget* parent_;
};

}  // namespace korvan
