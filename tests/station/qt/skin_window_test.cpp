/*
 * Tests CSkinWindow against the skin shipped in the source tree. Loading sizes the window to the
 * background, places each button of kSkinButtonRows and sets which buttons start inactive. Mouse
 * clicks, Space, Return and Enter on an active button emit command with its id. Inactive buttons,
 * the status lamp and clicks outside a round button's shape stay silent. A buttons.txt layout
 * moves buttons, and a missing picture fails the load with its file named in LastError. Close
 * requests are only reported until CloseForGood hides the window.
 */
#include "station/qt/skin_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "common/private_text_table.h"
#include "common/screenshot.h"
#include "common/temp_dir.h"
#include "station/qt/skin_button.h"

namespace korvan {
namespace {

// The shipped skin in the source tree (the data directory is tests/data there).
const std::string kSkinDir =
    std::filesystem::path(KORVAN_TEST_DATA_DIR).parent_path().parent_path().string() +
    "/resources/station/skin/";

// A point of the button's active area, relative to the button.
QPoint ActivePoint(const CSkinButton& button) {
  // Takes the frame's centre and checks that it lies in the active area, because a round button
  // ignores the corners of its frame.
  const CSkinButtonState& state = button.State();
  const int cx = state.FrameWidth() / 2;
  const int cy = state.FrameHeight() / 2;
  EXPECT_TRUE(state.Inside(cx, cy));
  return {cx, cy};
}

// A copy of the shipped skin that a test may change.
std::string CopySkin(const test::CTempDir& dir) {
  // The trailing slash lets the tests join file names to the copy by plain concatenation, as they
  // do with kSkinDir.
  const std::string target = dir.File("skin/");
  std::filesystem::copy(kSkinDir, target);
  return target;
}

class SkinWindowTest : public ::testing::Test {
 protected:
  test::CPrivateTextTable texts_;
};

TEST_F(SkinWindowTest, OpensAtTheBackgroundSizeWithEveryButtonInPlace) {
  CSkinWindow window;
  ASSERT_TRUE(window.LoadSkin(kSkinDir)) << window.LastError();
  EXPECT_EQ(window.size(), QSize(244, 404));
  // Equal minimum and maximum sizes keep the window from being resized.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  for (const SkinButtonRow& row : kSkinButtonRows) {
    CSkinButton* button = window.Button(row.id);
    ASSERT_NE(button, nullptr) << row.control;
    EXPECT_EQ(button->pos(), QPoint(row.x, row.y)) << row.control;
    EXPECT_EQ(button->size(), QSize(button->State().FrameWidth(), button->State().FrameHeight()));
    // Only motion, live, sound and clear alarm start inactive; every other row must start active.
    const bool startsInactive = row.id == kCmdMotion || row.id == kCmdLive ||
                                row.id == kCmdSound || row.id == kCmdClearAlarm;
    EXPECT_EQ(button->State().Inactive(), startsInactive) << row.control;
  }
  // An id that no button carries gives nullptr.
  EXPECT_EQ(window.Button(4711), nullptr);
  EXPECT_EQ(window.Button(kCmdStart)->State().TipText(), "Start");

  window.show();
  // The pictures are saved for looking at; nothing compares them.
  QDir().mkpath(QStringLiteral("/tmp/korvan-shots"));
  window.grab().save(QStringLiteral("/tmp/korvan-shots/skin_window.png"));
  // Puts the buttons in the states of a running station before the second picture.
  window.Button(kCmdStart)->SetAlternate(true);
  window.Button(kCmdStatus)->SetOn(true);
  window.Button(kCmdMotion)->SetInactive(false);
  window.Button(kCmdMotion)->SetAlternate(true);
  window.grab().save(QStringLiteral("/tmp/korvan-shots/skin_window_running.png"));
}

TEST_F(SkinWindowTest, ClickOnStartEmitsItsCommandAndInactiveButtonsStayQuiet) {
  CSkinWindow window;
  ASSERT_TRUE(window.LoadSkin(kSkinDir)) << window.LastError();
  window.show();
  QSignalSpy commands(&window, &CSkinWindow::command);

  CSkinButton* start = window.Button(kCmdStart);
  QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, ActivePoint(*start));
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands.takeFirst().at(0).toInt(), kCmdStart);

  // A corner of the frame lies outside the round button (QTest takes (0, 0) for the centre).
  QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  // takeFirst emptied the spy, so any new signal would make the count non-zero.
  EXPECT_EQ(commands.count(), 0) << "corner";
  CSkinButton* live = window.Button(kCmdLive);
  // Live starts inactive, so the click gives nothing.
  QTest::mouseClick(live, Qt::LeftButton, Qt::NoModifier, ActivePoint(*live));
  EXPECT_EQ(commands.count(), 0) << "live";
  CSkinButton* status = window.Button(kCmdStatus);
  // Status is not inactive, yet a click on it emits no command either.
  QTest::mouseClick(status, Qt::LeftButton, Qt::NoModifier, ActivePoint(*status));
  EXPECT_EQ(commands.count(), 0);

  live->SetInactive(false);
  QTest::mouseClick(live, Qt::LeftButton, Qt::NoModifier, ActivePoint(*live));
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands.takeFirst().at(0).toInt(), kCmdLive);
}

TEST_F(SkinWindowTest, LayoutFileMovesButtonsAndMissingPicturesFailTheLoad) {
  test::CTempDir dir;
  const std::string skin = CopySkin(dir);
  // sound.jpg is moved to 100,61 as given, while pref.jpg's entry of -1,5 still leaves preferences
  // at 20,295.
  ASSERT_TRUE(test::WriteTextFile(skin + "buttons.txt", "[sound.jpg] 100,61 [pref.jpg] -1,5"));
  {
    CSkinWindow window;
    ASSERT_TRUE(window.LoadSkin(skin)) << window.LastError();
    EXPECT_EQ(window.Button(kCmdSound)->pos(), QPoint(100, 61));
    EXPECT_EQ(window.Button(kCmdPreferences)->pos(), QPoint(20, 295));
  }
  // Removing one button picture is enough to fail the whole load.
  std::filesystem::remove(skin + "log.jpg");
  {
    CSkinWindow window;
    EXPECT_FALSE(window.LoadSkin(skin));
    EXPECT_NE(window.LastError().find("log.jpg"), std::string::npos) << window.LastError();
  }
  // log.jpg is put back first, so only the missing background can cause the next failure.
  std::filesystem::copy_file(kSkinDir + "log.jpg", skin + "log.jpg");
  std::filesystem::remove(skin + "background.jpg");
  CSkinWindow window;
  EXPECT_FALSE(window.LoadSkin(skin));
  EXPECT_NE(window.LastError().find("background.jpg"), std::string::npos);
}

TEST_F(SkinWindowTest, KeysAndCloseOnlyReportToTheMainWindow) {
  CSkinWindow window;
  ASSERT_TRUE(window.LoadSkin(kSkinDir));
  window.show();
  QSignalSpy help(&window, &CSkinWindow::helpRequested);
  QSignalSpy close(&window, &CSkinWindow::closeRequested);
  // Only F1 signals anything. Escape and Return leave the window open and emit no close.
  QTest::keyClick(&window, Qt::Key_F1);
  QTest::keyClick(&window, Qt::Key_Escape);
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(help.count(), 1);
  EXPECT_TRUE(window.isVisible());

  // close returns false, meaning the close is refused and only reported. CloseForGood then hides
  // the window without a second closeRequested.
  EXPECT_FALSE(window.close());
  EXPECT_EQ(close.count(), 1);
  EXPECT_TRUE(window.isVisible());
  window.CloseForGood();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(close.count(), 1);
}

// The command id of the button holding the keyboard focus, 0 for none.
int FocusedCommand() {
  // With no focus, or focus on something other than a skin button, qobject_cast yields nullptr and
  // the result is 0.
  const auto* button = qobject_cast<CSkinButton*>(QApplication::focusWidget());
  return button != nullptr ? button->CommandId() : 0;
}

TEST_F(SkinWindowTest, TabWalksTheActiveButtonsInReadingOrderAndSpaceOrEnterPressesThem) {
  CSkinWindow window;
  ASSERT_TRUE(window.LoadSkin(kSkinDir));
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy commands(&window, &CSkinWindow::command);

  // Rows from the top, each from the left; inactive buttons and the lamp are passed by.
  const std::vector<int> expected{kCmdStart, kCmdMainPage, kCmdViewSettings, kCmdLogs, kCmdPreferences,
                                  kCmdDevices, kCmdAlarmSettings, kCmdStart};
  // Tab from the window itself (nothing focused) begins at the first button.
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  QTest::keyClick(&window, Qt::Key_Tab);
  EXPECT_EQ(FocusedCommand(), kCmdStart);
  // Alarm settings is last in the tab order. The first Tab therefore wraps to Start, and after
  // alarm settings the cycle wraps to Start again, which is why Start opens and closes the
  // expected list.
  window.Button(kCmdAlarmSettings)->setFocus(Qt::TabFocusReason);
  std::vector<int> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited.push_back(FocusedCommand());
  }
  EXPECT_EQ(visited, expected);
  // Backtab from Start wraps back to the last button.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(FocusedCommand(), kCmdAlarmSettings);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(FocusedCommand(), kCmdStart);
  test::KeepScreenshot(window, "skin_focus_ring");

  // Space shows the press while it is down and acts when it comes up.
  CSkinButton* start = window.Button(kCmdStart);
  // The press shows as Pressed but emits nothing until the key is released.
  QTest::keyPress(start, Qt::Key_Space);
  EXPECT_TRUE(start->State().Pressed());
  EXPECT_EQ(commands.count(), 0);
  QTest::keyRelease(start, Qt::Key_Space);
  EXPECT_FALSE(start->State().Pressed());
  ASSERT_EQ(commands.count(), 1);
  EXPECT_EQ(commands.takeFirst().at(0).toInt(), kCmdStart);
  // Return and Enter each emit once per key click.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(start, key);
    ASSERT_EQ(commands.count(), 1) << key;
    EXPECT_EQ(commands.takeFirst().at(0).toInt(), kCmdStart);
  }

  // A button made inactive hands its focus on and is silent.
  CSkinButton* devices = window.Button(kCmdDevices);
  devices->setFocus(Qt::TabFocusReason);
  // Devices loses focus to the next button in the tab order, alarm settings.
  devices->SetInactive(true);
  EXPECT_EQ(FocusedCommand(), kCmdAlarmSettings);
  // Keys sent straight to the now inactive button must not emit.
  QTest::keyClick(devices, Qt::Key_Space);
  QTest::keyClick(devices, Qt::Key_Return);
  EXPECT_EQ(commands.count(), 0);
  // F1 still reaches the window from a focused button.
  QSignalSpy help(&window, &CSkinWindow::helpRequested);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  EXPECT_EQ(help.count(), 1);
}

}  // namespace
}  // namespace korvan
