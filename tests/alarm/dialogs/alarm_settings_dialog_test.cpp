/*
 * Drives the alarm settings dialog through its numbered controls, which are found by id with
 * test::Control, against a real sequencer, log and manual timer host. Each test builds the dialog
 * on the fixture's sequencer, works its controls, and then checks the widgets or what the
 * sequencer, the saved settings and the report timer hold. Callbacks such as closed,
 * detectionEnabled and openSoundSettings are set as lambdas before show, so the dialog's calls out
 * can be counted and steered.
 */
#include "alarm/dialogs/alarm_settings_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "alarm/alarm_log.h"
#include "alarm/alarm_sequencer.h"
#include "archive/archive_test_support.h"
#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using test::Control;

// The on flag is the channel's only state, so the test can watch the dialog switch it and can also
// change it behind the dialog's back.
class SwitchOnlySound final : public ISoundAlarmChannel {
 public:
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  void Play() override {}
  void Stop() override {}
  bool on = false;
};

// A label counts only if its whole text matches, so a longer label that merely contains the wanted
// words does not.
bool HasLabel(const QWidget& dialog, const char* text) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == QString::fromLatin1(text)) return true;
  }
  return false;
}

class AlarmSettingsDialogTest : public ::testing::Test {
 protected:
  // Non-default values are set before any dialog exists, so the first test can see margin 45,
  // alive time 120 and the proxy loaded into the controls.
  AlarmSettingsDialogTest() {
    AlarmSettings settings;
    settings.marginTime = 45;
    settings.downcount = false;
    settings.aliveTime = 120;
    settings.proxyServer = "proxy.lan";
    sequencer_.SetSettings(settings);
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  test::CScopedStation station_{"/srv/korvan/", 1};
  CManualTimerHost timers_;
  CAlarmLog log_;
  // Declared after timers_ and log_, which it takes by reference, so both are built before it and
  // destroyed after it.
  CAlarmSequencer sequencer_{timers_, log_};
};

TEST_F(AlarmSettingsDialogTest, ShowsTheSettingsWithTheirControlsAndRules) {
  CAlarmSettingsDialog dialog(sequencer_, log_);
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Alarm Settings");
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 640);

  struct Range {
    int id;
    int low;
    int high;
    int value;
  };
  // Each entry is control id, minimum, maximum and shown value; 45 and 120 come from the fixture,
  // while 10 and 500 are shown for fields the fixture did not set.
  for (const Range& r : {Range{1063, 0, 6000, 45}, Range{1119, 5, 9000, 10},
                         Range{1114, 100, 4000, 500}, Range{1113, 60, 6000, 120}}) {
    auto* spin = Control<QSpinBox>(dialog, r.id);
    EXPECT_EQ(spin->minimum(), r.low) << r.id;
    EXPECT_EQ(spin->maximum(), r.high) << r.id;
    EXPECT_EQ(spin->value(), r.value) << r.id;
  }
  for (const char* label : {"Time to live:", "Relativ local URL:", "sec", "msec"}) {
    EXPECT_TRUE(HasLabel(dialog, label)) << label;
  }
  EXPECT_EQ(Control<QRadioButton>(dialog, 1055)->text(), "Voice alarm, dial-up");
  EXPECT_TRUE(Control<QRadioButton>(dialog, 1055)->isChecked());
  EXPECT_TRUE(Control<QRadioButton>(dialog, 1116)->isChecked());
  EXPECT_EQ(Control<QPushButton>(dialog, 1081)->text(), "Disable alarming");
  EXPECT_EQ(Control<QPushButton>(dialog, 1078)->text(), "Disable detection");
  EXPECT_EQ(Control<QLineEdit>(dialog, 1121)->text(), "proxy.lan");
  EXPECT_EQ(Control<QLineEdit>(dialog, 1121)->maxLength(), 99);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1112)->text(), "index.html");

  for (int hidden : {1120, 1114, 1106, 1111}) {
    EXPECT_FALSE(Control<QWidget>(dialog, hidden)->isVisible()) << hidden;
  }
  // Enabling: margin field with "Margin:", countdown field with "Countdown for".
  EXPECT_TRUE(Control<QSpinBox>(dialog, 1063)->isEnabled());
  // Choosing radio 1117 turns the margin spin box off; countdown spin 1119 starts disabled because
  // the fixture set downcount false, and ticking 1105 enables it.
  Control<QRadioButton>(dialog, 1117)->setChecked(true);
  EXPECT_FALSE(Control<QSpinBox>(dialog, 1063)->isEnabled());
  EXPECT_FALSE(Control<QSpinBox>(dialog, 1119)->isEnabled());
  Control<QCheckBox>(dialog, 1105)->setChecked(true);
  EXPECT_TRUE(Control<QSpinBox>(dialog, 1119)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dialog, 1080)->isEnabled()) << "no latch set";
  // No channel, no action lent: their controls are shown but cannot be used.
  for (int id : {1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1058, 1059, 1060, 1068, 1075,
                 1076, 1077}) {
    EXPECT_TRUE(Control<QWidget>(dialog, id)->isVisible()) << id;
    EXPECT_FALSE(Control<QWidget>(dialog, id)->isEnabled()) << id;
  }
}

TEST_F(AlarmSettingsDialogTest, CloseStoresSavesHidesAndTellsTheMainWindow) {
  CAlarmSettingsDialog dialog(sequencer_, log_);
  int closedCalls = 0;
  bool smallImageChanged = false;
  dialog.closed = [&](bool changed) {
    ++closedCalls;
    smallImageChanged = changed;
  };
  bool detection = true;
  std::vector<bool> detectionSet;
  dialog.detectionEnabled = [&] { return detection; };
  // Every call is recorded, so the test can show that the 1078 click switches detection before
  // Close while the other edits wait.
  dialog.setDetectionEnabled = [&](bool on) {
    detection = on;
    detectionSet.push_back(on);
  };
  dialog.show();

  Control<QRadioButton>(dialog, 1057)->setChecked(true);
  Control<QSpinBox>(dialog, 1063)->setValue(0);
  Control<QCheckBox>(dialog, 1115)->setChecked(true);
  Control<QCheckBox>(dialog, 1104)->setChecked(true);
  Control<QSpinBox>(dialog, 1113)->setValue(600);
  Control<QCheckBox>(dialog, 1079)->setChecked(false);
  Control<QLineEdit>(dialog, 1112)->setText("live.html");
  Control<QPushButton>(dialog, 1081)->click();
  EXPECT_EQ(Control<QPushButton>(dialog, 1081)->text(), "Enable alarming");
  Control<QPushButton>(dialog, 1078)->click();
  EXPECT_EQ(detectionSet, std::vector<bool>{false}) << "detection switches at once";
  EXPECT_EQ(Control<QPushButton>(dialog, 1078)->text(), "Enable detection");
  // The dialog already shows 600, but the sequencer still holds the fixture's 120.
  EXPECT_EQ(sequencer_.Settings().aliveTime, 120u) << "nothing stored before Close";

  // Close button 1061 copies the controls into the sequencer, saves them, sets the report timer,
  // hides the dialog and calls closed with true, since the small-image setting changed.
  Control<QPushButton>(dialog, 1061)->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(closedCalls, 1);
  EXPECT_TRUE(smallImageChanged);

  AlarmSettings expected;
  expected.alarmType = 1;
  expected.marginTime = 0;
  expected.alarmOnce = true;
  expected.disableAll = true;
  expected.downcount = false;
  expected.smallImage = true;
  expected.enableMotion = false;
  expected.sendAlways = false;
  expected.aliveTime = 600;
  expected.relativUrl = "live.html";
  expected.proxyServer = "proxy.lan";
  EXPECT_EQ(sequencer_.Settings(), expected);
  AlarmSettings saved;
  ASSERT_TRUE(LoadAlarmSettings(saved));
  EXPECT_EQ(saved, expected);
  // Alive time 600 becomes a report timer interval of 600 × 1000 = 600000.
  EXPECT_EQ(timers_.TimerInterval(CAlarmSequencer::kReportTimer), 600000u);

  // Opening again shows what is stored; the close box stores like "Close".
  dialog.show();
  EXPECT_EQ(Control<QPushButton>(dialog, 1081)->text(), "Enable alarming");
  EXPECT_TRUE(Control<QRadioButton>(dialog, 1057)->isChecked());
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(closedCalls, 2);
  // The reopened dialog changed nothing, so closed now reports false.
  EXPECT_FALSE(smallImageChanged);
}

TEST_F(AlarmSettingsDialogTest, InitClearsTheOnceLatch) {
  AlarmSettings settings = sequencer_.Settings();
  settings.alarmOnce = true;
  sequencer_.SetSettings(settings);
  CAlarmSettingsDialog dialog(sequencer_, log_);
  dialog.show();
  auto* init = Control<QPushButton>(dialog, 1080);
  EXPECT_FALSE(init->isEnabled());
  // With alarmOnce set, an alarm that starts (result 1) latches the sequencer, and the init button
  // enables without the dialog being reopened.
  ASSERT_EQ(sequencer_.StartAlarm("/web/event.jpg", {}, std::nullopt), 1);
  EXPECT_TRUE(init->isEnabled()) << "the latch set by an alarm shows at once";
  init->click();
  EXPECT_FALSE(sequencer_.OnceLatched());
  EXPECT_FALSE(init->isEnabled());
}

TEST_F(AlarmSettingsDialogTest, LogShowsEarlierAndNewLinesUntilCleared) {
  log_.Append("Start alarming...");
  CAlarmSettingsDialog dialog(sequencer_, log_);
  dialog.show();
  // The log list is found by its object name rather than by a numeric id.
  auto* list = Control<QListWidget>(dialog, "alarmLog");
  ASSERT_EQ(list->count(), 1);
  sequencer_.LogAlarmStep("Alarming finished!");
  ASSERT_EQ(list->count(), 2);
  // The second line came through the sequencer; it ends with two spaces and the text, after a
  // prefix that is not checked here.
  EXPECT_TRUE(list->item(1)->text().endsWith("  Alarming finished!"));

  Control<QPushButton>(dialog, 1062)->click();
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(AlarmSettingsDialogTest, ChannelSwitchesGoStraightToTheirChannel) {
  SwitchOnlySound sound;
  AlarmChannels channels;
  channels.sound = &sound;
  sequencer_.SetChannels(channels);
  CAlarmSettingsDialog dialog(sequencer_, log_);
  // Acts as the channel's own settings dialog switching the channel off, so the test can see the
  // switches read again after it returns.
  dialog.openSoundSettings = [&] { sound.on = false; };  // the channel's dialog switched it off
  dialog.show();

  auto* soundSwitch = Control<QCheckBox>(dialog, 1051);
  EXPECT_TRUE(soundSwitch->isEnabled());
  EXPECT_FALSE(Control<QCheckBox>(dialog, 1045)->isEnabled()) << "no phone channel";
  soundSwitch->click();
  EXPECT_TRUE(sound.on);
  Control<QPushButton>(dialog, 1052)->click();
  EXPECT_FALSE(soundSwitch->isChecked()) << "switches are read again after the channel's dialog";

  // With alarming off, the channel switches are disabled even though a channel exists.
  Control<QPushButton>(dialog, 1081)->click();  // alarming off
  EXPECT_FALSE(soundSwitch->isEnabled());
}

}  // namespace
}  // namespace korvan
