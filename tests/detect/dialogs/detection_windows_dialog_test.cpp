/*
 * Tests the dialog that edits the four daily detection windows of a profile schedule. Each row has
 * an enable box, begin and end time edits, a profile combo and a range slider over the minutes of
 * the day. The fixture points the app at a temporary station directory, builds the schedule on a
 * manual clock and opens the dialog non-modally, so a test can read and set its controls by id.
 * Stored() reads back what the dialog saved under the app title, so tests can compare the live
 * schedule with the written settings. The EditWindows tests drive the modal entry point from a
 * zero-delay timer.
 */
#include "detect/dialogs/detection_windows_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "detect/dialogs/sensitivity_profiles_dialog.h"
#include "detect/motion_detector.h"
#include "detect/qt/range_slider.h"

namespace korvan {
namespace {

using Range = std::pair<double, double>;
using test::Control;

// Control ids as the tests use them: the first row has 1203 begin, 1204 end, 1205 box and 1206
// combo. The other rows have box, begin, end and combo at 1207-1210, 1211-1214 and 1215-1218. The
// sliders run 1199 to 1202 from top to bottom, 1 is OK, 2 is Cancel and 1162 opens the profile
// editor.
class DetectionWindowsDialogTest : public ::testing::Test {
 protected:
  DetectionWindowsDialogTest() {
    app_.appTitle = "Tessaro 3.0 CAM1";
    app_.cameraIndex = 1;
    app_.appDir = station_.Path() + "/";
    app_.textTable = std::make_unique<CTextTable>(station_.File("titles.txt"));
  }

  // Shown non-modally, so the test keeps control and button clicks return at once; result() then
  // tells which button closed it.
  std::unique_ptr<CDetectionWindowsDialog> Open() {
    auto dialog = std::make_unique<CDetectionWindowsDialog>(schedule_, app_);
    dialog->show();
    return dialog;
  }
  static QTime Time(const QWidget& dialog, int id) { return Control<QTimeEdit>(dialog, id)->time(); }
  static CRangeSlider* Slider(const QWidget& dialog, int id) { return Control<CRangeSlider>(dialog, id); }
  static QComboBox* Combo(const QWidget& dialog, int id) { return Control<QComboBox>(dialog, id); }
  // Starts from a fresh schedule's windows, so any field missing from the saved section keeps its
  // default, then overlays what LoadDetectionWindows finds for this app title.
  DetectionWindows Stored() const {
    DetectionWindows windows = CProfileSchedule().windows;
    LoadDetectionWindows(windows, app_.appTitle);
    return windows;
  }

  // Declared first, so it is built before and destroyed after every member that may touch
  // settings.
  test::CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  test::CTempDir station_;
  CKorvanApp app_;
  CManualClock clock_;
  // Built from clock_, so it must stay declared below clock_, because members initialise in
  // declaration order.
  CProfileSchedule schedule_{clock_};
};

TEST_F(DetectionWindowsDialogTest, ShowsTheWindowsOfTheSchedule) {
  // 07:30 and 09:15 become slider values 450 and 555 (7*60+30 and 9*60+15), as checked below.
  schedule_.windows[1] = DetectionWindow{true, 4, {7, 30}, {9, 15}};
  schedule_.windows[3].profileIndex = 9;  // beyond the list: the schedule uses the first profile
  auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Motion Detection Settings"));

  EXPECT_TRUE(Control<QCheckBox>(*dialog, 1205)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(*dialog, 1207)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(*dialog, 1211)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(*dialog, 1215)->isChecked());
  EXPECT_EQ(Time(*dialog, 1203), QTime(0, 0));
  EXPECT_EQ(Time(*dialog, 1204), QTime(23, 59));
  EXPECT_EQ(Time(*dialog, 1208), QTime(7, 30));
  EXPECT_EQ(Time(*dialog, 1209), QTime(9, 15));
  EXPECT_EQ(Time(*dialog, 1217), QTime(18, 0));
  EXPECT_EQ(Control<QTimeEdit>(*dialog, 1212)->displayFormat(), QStringLiteral("HH:mm"));

  // Every row's combo lists the same five built-in profiles.
  for (int id : {1206, 1210, 1214, 1218}) {
    ASSERT_EQ(Combo(*dialog, id)->count(), 5) << id;
    EXPECT_EQ(Combo(*dialog, id)->itemText(2), QStringLiteral("level 3 (Daylight)"));
  }
  EXPECT_EQ(Combo(*dialog, 1206)->currentIndex(), 2);
  EXPECT_EQ(Combo(*dialog, 1210)->currentIndex(), 4);
  EXPECT_EQ(Combo(*dialog, 1218)->currentIndex(), 0);

  // The scale runs from 0 to 1440 while 23:59 maps to 1439, so a full-day window stops one short
  // of the end.
  EXPECT_EQ(Slider(*dialog, 1199)->GetMinMax(), (Range{0, 1440}));
  EXPECT_EQ(Slider(*dialog, 1199)->GetRange(), (Range{0, 1439}));
  EXPECT_EQ(Slider(*dialog, 1200)->GetRange(), (Range{450, 555}));
  // The top row has no row above it, so it shows no reference range.
  EXPECT_FALSE(Slider(*dialog, 1199)->VisualMode());
  // Each lower row shows the range of the row above it.
  EXPECT_TRUE(Slider(*dialog, 1200)->VisualMode());
  EXPECT_EQ(Slider(*dialog, 1200)->GetVisualMinMax(), (Range{0, 1439}));
  EXPECT_EQ(Slider(*dialog, 1201)->GetVisualMinMax(), (Range{450, 555}));
  // The third row's untouched 06:00-18:00 window appears as 360..1080 under the last row.
  EXPECT_EQ(Slider(*dialog, 1202)->GetVisualMinMax(), (Range{360, 1080}));
}

TEST_F(DetectionWindowsDialogTest, OkStoresTheRowsAndWritesTheSection) {
  auto dialog = Open();
  Control<QCheckBox>(*dialog, 1205)->setChecked(false);
  Control<QCheckBox>(*dialog, 1211)->setChecked(true);
  Control<QTimeEdit>(*dialog, 1212)->setTime(QTime(5, 0));
  Control<QTimeEdit>(*dialog, 1213)->setTime(QTime(21, 45));
  Combo(*dialog, 1214)->setCurrentIndex(1);
  // A begin after the end is kept as the user set it, though the slider cannot show it.
  Control<QTimeEdit>(*dialog, 1216)->setTime(QTime(20, 0));
  // The end edit keeps its 18:00 default; the pair is neither swapped nor clamped.
  EXPECT_EQ(Time(*dialog, 1217), QTime(18, 0));
  Control<QPushButton>(*dialog, 1)->click();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);

  EXPECT_FALSE(schedule_.windows[0].enabled);
  EXPECT_TRUE(schedule_.windows[2].enabled);
  EXPECT_EQ(schedule_.windows[2].profileIndex, 1);
  EXPECT_EQ(schedule_.windows[2].start, (TimeOfDay{5, 0}));
  EXPECT_EQ(schedule_.windows[2].stop, (TimeOfDay{21, 45}));
  EXPECT_EQ(schedule_.windows[3].start, (TimeOfDay{20, 0}));
  EXPECT_EQ(schedule_.windows[3].stop, (TimeOfDay{18, 0}));

  const DetectionWindows stored = Stored();
  // Each window gives one field followed by a comma. The first window is now off and the third is
  // on with profile 1 and 05:00-21:45. The fourth keeps 20:00-18:00 as entered.
  EXPECT_EQ(FormatEnabled(stored), "0,0,1,0,");
  EXPECT_EQ(FormatSensitivity(stored), "2,2,1,2,");
  EXPECT_EQ(FormatStartTimes(stored), "00:00,06:00,05:00,20:00,");
  EXPECT_EQ(FormatStopTimes(stored), "23:59,18:00,21:45,18:00,");
}

TEST_F(DetectionWindowsDialogTest, CancelDropsTheEdits) {
  const DetectionWindows before = schedule_.windows;
  auto dialog = Open();
  Control<QCheckBox>(*dialog, 1207)->setChecked(true);
  Control<QTimeEdit>(*dialog, 1203)->setTime(QTime(3, 0));
  Combo(*dialog, 1206)->setCurrentIndex(0);
  Control<QPushButton>(*dialog, 2)->click();
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // Compared as formatted strings, which covers the enabled flags, begin times and profile indices
  // of all four windows.
  EXPECT_EQ(FormatEnabled(schedule_.windows), FormatEnabled(before));
  EXPECT_EQ(FormatStartTimes(schedule_.windows), FormatStartTimes(before));
  EXPECT_EQ(FormatSensitivity(schedule_.windows), FormatSensitivity(before));
  CSettingsKey key;
  // Cancel writes no settings, so there is no detection section to open for this app title.
  EXPECT_NE(OpenSettingsSection(key, app_.appTitle, kDetectionSection), kSettingsOk);
}

TEST_F(DetectionWindowsDialogTest, MovingASliderSetsItsRowsTimesAndTheReferenceBelow) {
  auto dialog = Open();
  // Key and mouse events need the slider laid out and exposed, so that its widths and offsets are
  // real.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  CRangeSlider* slider = Slider(*dialog, 1200);
  slider->setFocus();
  // The arrow key moves the range off its 360 start; the test reads the exact step back instead of
  // assuming it.
  QTest::keyClick(slider, Qt::Key_Right);
  const auto [left, right] = slider->GetRange();
  EXPECT_GT(left, 360);
  // Turns a slider value into a time by whole minutes; for example 365.4 gives 06:05.
  const auto minutes = [](double value) { return QTime(static_cast<int>(value) / 60, static_cast<int>(value) % 60); };
  EXPECT_EQ(Time(*dialog, 1208), minutes(left));
  EXPECT_EQ(Time(*dialog, 1209), minutes(right));
  // The row below now references the new range, cut down to whole minutes.
  EXPECT_EQ(Slider(*dialog, 1201)->GetVisualMinMax(), (Range{minutes(left).msecsSinceStartOfDay() / 60000.0,
                                                             minutes(right).msecsSinceStartOfDay() / 60000.0}));

  // Dragging the right arrow to the end of the scale gives the day's last minute.
  const int y = slider->height() / 2;
  // The canvas x of the right arrow's centre: past the left arrow, then the pixel offset of the
  // right value, then half an arrow.
  const int rightArrow = slider->ArrowWidth() + slider->OffsetOf(right) + slider->ArrowWidth() / 2;
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(rightArrow, y));
  // Moving far beyond the widget pushes the arrow to the end of the scale.
  QTest::mouseMove(slider, QPoint(slider->width() + 50, y));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 50, y));
  // The slider holds 1440, but the end edit shows 23:59 because a time of day cannot be 24:00.
  EXPECT_EQ(slider->GetRange().second, 1440);
  EXPECT_EQ(Time(*dialog, 1209), QTime(23, 59));
}

TEST_F(DetectionWindowsDialogTest, EditingATimeMovesTheSliders) {
  auto dialog = Open();
  Control<QTimeEdit>(*dialog, 1212)->setTime(QTime(5, 0));
  Control<QTimeEdit>(*dialog, 1213)->setTime(QTime(12, 30));
  // 05:00 and 12:30 give 300 and 750, and the begin edit still reads 05:00 after the slider
  // update.
  EXPECT_EQ(Slider(*dialog, 1201)->GetRange(), (Range{300, 750}));
  EXPECT_EQ(Slider(*dialog, 1202)->GetVisualMinMax(), (Range{300, 750}));
  EXPECT_EQ(Time(*dialog, 1212), QTime(5, 0));
}

TEST_F(DetectionWindowsDialogTest, ProfileEditorAddsAProfileThatTheCombosThenList) {
  schedule_.windows[1].profileIndex = 4;
  // Only the fifth built-in's name is translated, so the combos must show the translated text for
  // it and raw names for the other profiles.
  app_.textTable = test::SeededTextTable(station_.File("titles.txt"),
                                         {{"Motion Sensitivity Settings-level 5 (Dark)", "Nacht"}});
  auto dialog = Open();
  bool editorSeen = false;
  // The Profiles click below runs the editor modally, so this zero-delay timer fires inside the
  // editor's loop, where 1007 adds a profile and 1 confirms. If no editor is the modal window, the
  // lambda does nothing and the ASSERT below fails instead of the test hanging.
  QTimer::singleShot(0, dialog.get(), [&editorSeen] {
    auto* editor = qobject_cast<CSensitivityProfilesDialog*>(QApplication::activeModalWidget());
    if (editor == nullptr) return;
    editorSeen = true;
    Control<QPushButton>(*editor, 1007)->click();
    Control<QPushButton>(*editor, 1)->click();
  });
  Control<QPushButton>(*dialog, 1162)->click();
  ASSERT_TRUE(editorSeen);

  std::vector<SensitivityProfile> written;
  // Only user profiles reach the camera's profile file, so the one added profile is all the file
  // holds.
  ReadProfileFile(ProfileFilePath(app_.appDir, app_.cameraIndex), written);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].name, "User defined (2)");
  // Five built-ins plus the new one; every combo is refilled, and the second row keeps index 4.
  ASSERT_EQ(schedule_.Profiles().size(), 6u);
  for (int id : {1206, 1210, 1214, 1218}) {
    ASSERT_EQ(Combo(*dialog, id)->count(), 6) << id;
    EXPECT_EQ(Combo(*dialog, id)->itemText(5), QStringLiteral("User defined (2)"));
    EXPECT_EQ(Combo(*dialog, id)->itemText(4), QStringLiteral("Nacht"));
  }
  EXPECT_EQ(Combo(*dialog, 1210)->currentIndex(), 4);
  Combo(*dialog, 1214)->setCurrentIndex(5);
  Control<QPushButton>(*dialog, 1)->click();
  // Rows one and four keep profile 2, row two keeps 4, and row three takes the new profile at
  // index 5.
  EXPECT_EQ(FormatSensitivity(Stored()), "2,4,5,2,");
}

TEST_F(DetectionWindowsDialogTest, AppliesTheTextTable) {
  // The caption is keyed as "Dialog-" plus the title, and each control text as the dialog title, a
  // hyphen and the text.
  app_.textTable = test::SeededTextTable(station_.File("titles.txt"),
                                         {{"Dialog-Motion Detection Settings", "Bewegungserkennung"},
                                          {"Motion Detection Settings-Profiles", "Profile"},
                                          {"Motion Detection Settings-Cancel", "Abbrechen"}});
  auto dialog = Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bewegungserkennung"));
  EXPECT_EQ(Control<QPushButton>(*dialog, 1162)->text(), QStringLiteral("Profile"));
  EXPECT_EQ(Control<QPushButton>(*dialog, 2)->text(), QStringLiteral("Abbrechen"));
  // Every other text is recorded in the table for a translator.
  CTextTable reread(station_.File("titles.txt"));
  reread.Load();
  std::vector<std::string> keys;
  for (const auto& entry : reread.Entries()) keys.push_back(entry.first);
  for (const char* key : {"Motion Detection Settings-Window 1", "Motion Detection Settings-OK",
                          "Motion Detection Settings-00:00", "Motion Detection Settings-Daily detection windows"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
}

TEST_F(DetectionWindowsDialogTest, EditWindowsIsRefusedWhileTheDetectorRuns) {
  CMotionDetector detector(schedule_);
  detector.SetMaskFileName(station_.File("mask.dat"));
  std::vector<std::uint8_t> image(32 * 32, 128);
  ASSERT_EQ(detector.SetPictureSize(32, 32), 1);
  // Starts the detector on a uniform grey 32x32 picture, so EditWindows sees it running.
  ASSERT_EQ(detector.Start(GreyView{image.data(), 32, 32, 32}), 1);

  bool dialogSeen = false;
  // Closes any modal window that shows up, so a wrong result cannot hang the test. The
  // processEvents call below lets this timer fire after EditWindows has returned.
  QTimer::singleShot(0, [&dialogSeen] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialogSeen = true;
      modal->close();
    }
  });
  EXPECT_FALSE(EditWindows(detector, app_));
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialogSeen);
  detector.Stop();
}

TEST_F(DetectionWindowsDialogTest, EditWindowsStoresOnOkAndRebuildsTheProfileList) {
  SensitivityProfile user;
  user.name = "Garage";
  // The user profile is written to the camera's file before the call, while the schedule still
  // lists only the five built-ins.
  ASSERT_TRUE(WriteProfileFile(ProfileFilePath(app_.appDir, app_.cameraIndex), {user}));
  ASSERT_EQ(schedule_.Profiles().size(), 5u);

  // Ticks the second window and confirms, inside the modal loop that EditWindows starts.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CDetectionWindowsDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    Control<QCheckBox>(*dialog, 1207)->setChecked(true);
    Control<QPushButton>(*dialog, 1)->click();
  });
  // On OK the call returns true, stores the windows and re-reads the profile file, so Garage
  // appears after the built-ins.
  EXPECT_TRUE(EditWindows(schedule_, app_));
  EXPECT_TRUE(schedule_.windows[1].enabled);
  EXPECT_EQ(FormatEnabled(Stored()), "1,1,0,0,");
  ASSERT_EQ(schedule_.Profiles().size(), 6u);
  EXPECT_EQ(schedule_.Profiles()[5].name, "Garage");

  // This time Cancel is pressed, and EditWindows returns false.
  QTimer::singleShot(0, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) Control<QPushButton>(*modal, 2)->click();
  });
  EXPECT_FALSE(EditWindows(schedule_, app_));
}

}  // namespace
}  // namespace korvan
