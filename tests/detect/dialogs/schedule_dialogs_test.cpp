/*
 * Tests the schedule dialog that edits the per-minute on/off days of a week schedule, and the
 * arming countdown window. The dialog opens on the clock's date. A clock face paints whole hours
 * or picks the hour that the minute bar shows, and the minute bar paints single minutes. A date
 * keeps a day of its own only while "Give default value" is cleared; otherwise it shows its
 * weekday default. Set copies the shown day into the chosen weekday, OK saves the schedule file
 * and Cancel undoes every change. Mouse input is sent synchronously, so state can be checked right
 * after each gesture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "common/dialog_controls.h"
#include "detect/arming_countdown.h"
#include "detect/dialogs/clock_face.h"
#include "detect/dialogs/countdown_window.h"
#include "detect/dialogs/minute_bar.h"
#include "detect/dialogs/schedule_dialog.h"
#include "detect/schedule_test_env.h"
#include "detect/week_schedule.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using test::Control;

constexpr CalendarDate kChristmasEve{2002, 12, 24};  // a Tuesday
// The weekday combo's index for Tuesday, with the list starting at Sunday as 0.
constexpr int kTuesday = 2;

QStringList GroupTitles(const QWidget& dialog) {
  QStringList titles;
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) titles << group->title();
  return titles;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons held) {
  // sendEvent delivers the event at once without an event loop; `button` is the button that
  // changed and `held` is the set of buttons down during the event.
  QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// Presses `button`, moves through `path` and lets go.
void Drag(QWidget* widget, Qt::MouseButton button, const std::vector<QPointF>& path) {
  // The press reports the button as both changed and held, moves report it as held only, and the
  // release reports none held. A one-point path is a click at that point.
  SendMouse(widget, QEvent::MouseButtonPress, path.front(), button, button);
  for (std::size_t i = 1; i < path.size(); ++i) {
    SendMouse(widget, QEvent::MouseMove, path[i], Qt::NoButton, button);
  }
  SendMouse(widget, QEvent::MouseButtonRelease, path.back(), button, Qt::NoButton);
}

// On-minutes of `minutes` within first ... last.
int CountOn(const DayMinutes& minutes, int first, int last) {
  // Includes `last`, hence the +1, so 0..1439 counts the whole day.
  return static_cast<int>(std::count(minutes.begin() + first, minutes.begin() + last + 1, kMinuteOn));
}

class ScheduleDialogTest : public ::testing::Test {
 protected:
  // The clock stands at 09:15 on kChristmasEve; clock_ is declared before schedule_, so it exists
  // when the schedule takes its clock.
  ScheduleDialogTest() : clock_(MakeLocalDateTime(kChristmasEve, 9, 15)), schedule_(clock_.Clock()) {
    schedule_.Load(Path());
  }
  std::string Path() const { return env_.File("detection.sch"); }

  test::CScheduleTestEnv env_;
  test::CSetClock clock_;
  CWeekSchedule schedule_;
};

TEST_F(ScheduleDialogTest, OpensOnTodayWithItsControls) {
  CScheduleDialog dialog(schedule_);
  EXPECT_EQ(dialog.windowTitle(), "Schedule");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 630);
  auto* date = Control<QDateEdit>(dialog, "ctl1005");
  // The date edit opens on the clock's day, and ShownDate agrees with it.
  EXPECT_EQ(date->date(), QDate(2002, 12, 24));
  EXPECT_EQ(date->displayFormat(), "MMMM/dd/yyyy");
  EXPECT_EQ(date->minimumDate(), QDate(1990, 1, 1));
  EXPECT_EQ(date->maximumDate(), QDate(2037, 1, 1));
  EXPECT_EQ(dialog.ShownDate(), kChristmasEve);
  auto* useDefault = Control<QCheckBox>(dialog, "ctl1006");
  EXPECT_EQ(useDefault->text(), "Give default value");
  EXPECT_TRUE(useDefault->isChecked());
  EXPECT_EQ(Control<QCheckBox>(dialog, "ctl1011")->text(), "Select active hours");
  auto* selected = Control<QLineEdit>(dialog, "ctl1010");
  EXPECT_TRUE(selected->isReadOnly());
  EXPECT_EQ(selected->text(), "00:00");
  auto* weekday = Control<QComboBox>(dialog, "ctl1013");
  QStringList days;
  for (int i = 0; i < weekday->count(); ++i) days << weekday->itemText(i);
  EXPECT_EQ(days, (QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                               "Saturday"}));
  // The weekday combo opens on today's weekday.
  EXPECT_EQ(weekday->currentIndex(), kTuesday);
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl1014")->text(), "Set");
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl1")->text(), "OK");
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl2")->text(), "Cancel");
  EXPECT_EQ(GroupTitles(dialog), (QStringList{"0-24 hours", "0-60 minutes", "Save as defult"}));
  bool labelled = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) labelled |= label->text() == "Selected time:";
  EXPECT_TRUE(labelled);
  EXPECT_EQ(Control<CMinuteBar>(dialog, "minuteBar")->Hour(), 0);

  // A date with a day of its own opens with the default box cleared.
  DayMinutes off{};
  // Gives today a value-initialised day of its own.
  schedule_.SetDatedDay(off, kChristmasEve);
  CScheduleDialog own(schedule_);
  EXPECT_FALSE(Control<QCheckBox>(own, "ctl1006")->isChecked());
  EXPECT_EQ(own.ShownMinutes(), off);
}

TEST_F(ScheduleDialogTest, TheClockFacePaintsWholeHoursAndPicksTheBarsHour) {
  CScheduleDialog dialog(schedule_);
  dialog.show();
  auto* face = Control<CClockFace>(dialog, "clockFace");
  auto* bar = Control<CMinuteBar>(dialog, "minuteBar");
  auto* selected = Control<QLineEdit>(dialog, "ctl1010");

  // The hand follows the mouse and names the minute under it.
  const int minute = 7 * 60 + 30;
  // The selected-time field follows the pointer. The 07:30 point is checked only to the hour in
  // the field and to within one minute on the hand.
  SendMouse(face, QEvent::MouseMove, face->PointAt(minute, 0.7), Qt::NoButton, Qt::NoButton);
  EXPECT_NEAR(face->HandMinute(), minute, 1);
  EXPECT_EQ(selected->text().left(3), "07:");
  // PointAt takes a minute and a fraction of the radius; 1.2 lies outside the face, so MinuteAt
  // gives -1.
  EXPECT_EQ(face->MinuteAt(face->PointAt(0, 1.2)), -1) << "outside the face";
  // 00:00 at the top, 06:00 at three o'clock, running clockwise.
  EXPECT_EQ(face->MinuteAt(face->PointAt(0, 0.9) + QPointF(0.01, 0)), 0);
  EXPECT_EQ(face->MinuteAt(face->PointAt(0, 0.9) - QPointF(0.01, 0)), kMinutesPerDay - 1);
  // y grows downward, so a step down at three o'clock moves clockwise to 360 and a step up gives
  // 359.
  EXPECT_EQ(face->MinuteAt(face->PointAt(360, 0.9) + QPointF(0, 0.01)), 360);
  EXPECT_EQ(face->MinuteAt(face->PointAt(360, 0.9) - QPointF(0, 0.01)), 359);

  // Cleared "Select active hours": a drag from 10:xx to 12:xx switches those hours off whole.
  Control<QCheckBox>(dialog, "ctl1011")->setChecked(false);
  // With the box cleared, painting switches hours off. The drag passes hours 10, 11 and 12, so
  // minutes 600..779, 180 in all, go off even though neither end lies on a whole hour.
  Drag(face, Qt::LeftButton, {face->PointAt(10 * 60 + 20, 0.6), face->PointAt(11 * 60 + 5, 0.6),
                              face->PointAt(12 * 60 + 50, 0.6)});
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 0, kMinutesPerDay - 1), kMinutesPerDay - 180);
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 600, 779), 0);
  // Moving afterwards with the button up changes nothing.
  SendMouse(face, QEvent::MouseMove, face->PointAt(15 * 60 + 30, 0.6), Qt::NoButton, Qt::NoButton);
  // Hour 15 still has all 60 minutes on.
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 900, 959), 60);

  // Ticked again: a click switches one hour back on.
  Control<QCheckBox>(dialog, "ctl1011")->setChecked(true);
  // With the box ticked, a single click at 11:30 switches hour 11 (minutes 660..719) back on.
  Drag(face, Qt::LeftButton, {face->PointAt(11 * 60 + 30, 0.3)});
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 660, 719), 60);

  // A right click shows that hour in the minute bar, and changes no minute.
  Drag(face, Qt::RightButton, {face->PointAt(12 * 60 + 40, 0.5)});
  // The right click chose hour 12 for the bar, and minutes 720..779 stay off.
  EXPECT_EQ(bar->Hour(), 12);
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 720, 779), 0);
}

TEST_F(ScheduleDialogTest, TheMinuteBarPaintsTheMinutesPassedOver) {
  CScheduleDialog dialog(schedule_);
  dialog.show();
  auto* bar = Control<CMinuteBar>(dialog, "minuteBar");
  // The bar now shows hour 7, which is minutes 420..479.
  bar->SetHour(7);
  // Right button: off, every minute between the points included.
  Drag(bar, Qt::RightButton, {bar->PointOf(5), bar->PointOf(9), bar->PointOf(20)});
  const int base = 7 * 60;
  // Minutes 5 through 20 are 16 minutes, which leaves 44 of the hour on.
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), base, base + 59), 44);
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), base + 5, base + 20), 0);
  // Left button, dragged leftwards: on again.
  Drag(bar, Qt::LeftButton, {bar->PointOf(12), bar->PointOf(6)});
  // Dragged from 12 to 6, the stroke still covers minutes 6..12, seven in all. That leaves minute
  // 5 and minutes 13..20 off, nine for the whole day.
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), base + 6, base + 12), 7);
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 0, kMinutesPerDay - 1), kMinutesPerDay - 9);
}

TEST_F(ScheduleDialogTest, ADayOfItsOwnIsStoredWhenTheDateChangesAndOnOk) {
  CScheduleDialog dialog(schedule_);
  dialog.show();
  auto* useDefault = Control<QCheckBox>(dialog, "ctl1006");
  auto* face = Control<CClockFace>(dialog, "clockFace");
  auto* date = Control<QDateEdit>(dialog, "ctl1005");

  // Clearing the default box gives today a dated record at once.
  useDefault->setChecked(false);
  DayMinutes minutes{};
  EXPECT_EQ(schedule_.GetDay(kChristmasEve, minutes), kDatedDayFound);
  Control<QCheckBox>(dialog, "ctl1011")->setChecked(false);
  // Hour 3 (minutes 180..239) goes off in the dated day.
  Drag(face, Qt::LeftButton, {face->PointAt(3 * 60 + 30, 0.5)});

  // Another date: the edited day is kept, the new date shows its weekday default.
  date->setDate(QDate(2002, 12, 27));
  EXPECT_EQ(dialog.ShownDate(), (CalendarDate{2002, 12, 27}));
  EXPECT_TRUE(useDefault->isChecked());
  EXPECT_EQ(Control<QComboBox>(dialog, "ctl1013")->currentIndex(), 5);
  schedule_.GetDay(kChristmasEve, minutes);
  EXPECT_EQ(CountOn(minutes, 180, 239), 0);

  // Edits of a default day are not kept unless the day gets its own record.
  Drag(face, Qt::LeftButton, {face->PointAt(4 * 60 + 30, 0.5)});
  // Leaving a default day drops its hour-4 edit.
  date->setDate(QDate(2002, 12, 28));
  EXPECT_EQ(schedule_.GetDay({2002, 12, 27}, minutes), kWeekdayDefaultFound);
  EXPECT_EQ(CountOn(minutes, 0, kMinutesPerDay - 1), kMinutesPerDay);

  // Back to Christmas Eve, give it back its default, then make another own day and confirm.
  date->setDate(QDate(2002, 12, 24));
  // Today comes back with its own record, and hour 3 is still off.
  EXPECT_FALSE(useDefault->isChecked());
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 180, 239), 0);
  // Ticking the box again removes the dated record and shows the weekday default, with every
  // minute on.
  useDefault->setChecked(true);
  EXPECT_EQ(schedule_.GetDay(kChristmasEve, minutes), kWeekdayDefaultFound);
  EXPECT_EQ(CountOn(dialog.ShownMinutes(), 0, kMinutesPerDay - 1), kMinutesPerDay);
  date->setDate(QDate(2003, 1, 6));
  useDefault->setChecked(false);
  Drag(face, Qt::LeftButton, {face->PointAt(22 * 60 + 30, 0.5)});
  // OK stores the last date's own day with hour 22 off and saves the file.
  Control<QPushButton>(dialog, "ctl1")->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  CWeekSchedule saved;
  ASSERT_EQ(saved.Load(Path()), ScheduleLoadResult::kLoaded);
  // One record more than the seven that the Cancel test's file size shows after a plain Save.
  // Today's record was removed when its box was ticked again.
  EXPECT_EQ(saved.RecordCount(), 8u);
  EXPECT_EQ(saved.GetDay({2003, 1, 6}, minutes), kDatedDayFound);
  EXPECT_EQ(CountOn(minutes, 0, kMinutesPerDay - 1), kMinutesPerDay - 60);
  EXPECT_EQ(CountOn(minutes, 22 * 60, 22 * 60 + 59), 0);
}

TEST_F(ScheduleDialogTest, SetCopiesTheDayIntoAWeekdayAndCancelDropsEverything) {
  // Writes the file first, so its size can show that Cancel writes nothing more.
  ASSERT_TRUE(schedule_.Save());
  CScheduleDialog dialog(schedule_);
  dialog.show();
  auto* face = Control<CClockFace>(dialog, "clockFace");
  Control<QCheckBox>(dialog, "ctl1011")->setChecked(false);
  Drag(face, Qt::LeftButton, {face->PointAt(8 * 60 + 30, 0.5)});
  // Index 6 is Saturday; Set copies the shown day, with hour 8 off, into it.
  Control<QComboBox>(dialog, "ctl1013")->setCurrentIndex(6);
  Control<QPushButton>(dialog, "ctl1014")->click();
  DayMinutes minutes{};
  // Read back with 6, Saturday's index, as the third argument, the copy has hour 8 (minutes
  // 480..539) off.
  schedule_.GetDay(kChristmasEve, minutes, 6);
  EXPECT_EQ(CountOn(minutes, 480, 539), 0);

  Control<QPushButton>(dialog, "ctl2")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  schedule_.GetDay(kChristmasEve, minutes, 6);
  // Cancel restores Saturday in memory, and the file still holds seven records.
  EXPECT_EQ(CountOn(minutes, 0, kMinutesPerDay - 1), kMinutesPerDay);
  EXPECT_EQ(std::filesystem::file_size(Path()), 7 * kDayRecordSize);
}

// Runs `act` on the next modal dialog once the event loop shows it.
void InModal(std::function<void(QWidget&)> act) {
  // act is copied into the timer lambda, because InModal returns before the timer fires inside the
  // next modal loop. A failing ASSERT ends only the lambda.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    act(*modal);
  });
}

TEST_F(ScheduleDialogTest, EditRunsTheDialogAndItsChangesCountAtOnce) {
  // 08:30 today lies in hour 8, which starts out on.
  clock_.Set(kChristmasEve, 8, 30);
  EXPECT_EQ(schedule_.IsOnNow(), kMinuteOn);
  CQtScheduleEditor editor;
  InModal([](QWidget& dialog) {
    Control<QCheckBox>(dialog, "ctl1011")->setChecked(false);
    auto* face = Control<CClockFace>(dialog, "clockFace");
    // Switches hour 8 off, copies the day with Set into Tuesday (the weekday the combo opens on),
    // then presses OK.
    Drag(face, Qt::LeftButton, {face->PointAt(8 * 60 + 30, 0.5)});
    Control<QPushButton>(dialog, "ctl1014")->click();
    Control<QPushButton>(dialog, "ctl1")->click();
  });
  schedule_.Edit(editor);
  // The edited schedule answers off at once, and the saved file agrees at 08:59.
  EXPECT_EQ(schedule_.IsOnNow(), kMinuteOff);
  CWeekSchedule saved;
  saved.Load(Path());
  EXPECT_EQ(saved.IsOn(MakeLocalDateTime(kChristmasEve, 8, 59)), kMinuteOff);
}

TEST_F(ScheduleDialogTest, AppliesTheTextTable) {
  // Even the date display format is a translatable text.
  env_.UseTranslations({{"Dialog-Schedule", "Zeitplan"},
                        {"Schedule-Give default value", "Standardwert"},
                        {"Schedule-MMMM/dd/yyyy", "dd.MM.yyyy"},
                        {"Schedule-Saturday", "Samstag"},
                        {"Schedule-Cancel", "Abbrechen"}});
  CScheduleDialog dialog(schedule_);
  EXPECT_EQ(dialog.windowTitle(), "Zeitplan");
  EXPECT_EQ(Control<QCheckBox>(dialog, "ctl1006")->text(), "Standardwert");
  EXPECT_EQ(Control<QDateEdit>(dialog, "ctl1005")->displayFormat(), "dd.MM.yyyy");
  EXPECT_EQ(Control<QComboBox>(dialog, "ctl1013")->itemText(6), "Samstag");
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl2")->text(), "Abbrechen");
  // Set has no translation, so it keeps its English label.
  EXPECT_EQ(Control<QPushButton>(dialog, "ctl1014")->text(), "Set");

  CTextTable written(env_.TitlesPath());
  written.Load();
  std::vector<std::string> keys;
  // Untranslated texts are written to the table file under their keys.
  for (const auto& [key, text] : written.Entries()) keys.push_back(key);
  for (const char* key : {"Schedule-Select active hours", "Schedule-Set", "Schedule-OK"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
}

TEST(CountdownWindowTest, ShowsTheCountdownAndHidesAtItsEnd) {
  test::CScheduleTestEnv env;
  env.UseTranslations({{"Dialog-Countdowning...", "Countdown läuft"}});
  CCountdownWindow window;
  EXPECT_EQ(window.windowTitle(), "Countdown läuft");
  auto* progress = Control<QProgressBar>(window, "ctl1117");
  auto* text = Control<QLabel>(window, "ctl1120");
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  EXPECT_FALSE(window.isVisible());

  CManualTimerHost host;
  CArmingCountdown countdown(host, &window);
  bool armed = true;
  // Starting a 10-second countdown shows the window.
  countdown.Start(10, armed, true);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(text->text(), "Detection will start in 10 seconds...");
  // After 2.5 s the progress bar reads 25%, and the 7.5 seconds left are shown as 8.
  host.Advance(2500);
  EXPECT_EQ(progress->value(), 25);
  EXPECT_EQ(text->text(), "Detection will start in 8 seconds...");
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(countdown.IsRunning()) << "closing the window does not stop the countdown";
  // Another 7.6 s passes the 10-second mark, and the closed window stays hidden.
  host.Advance(7600);
  EXPECT_TRUE(armed);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace korvan
