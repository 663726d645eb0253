/*
 * Tests the notice shown when the station is minimised to the tray: its texts and picture, that
 * only OK with the box ticked stores DontShowMinMsg and suppresses later runs, and which stored
 * values count as a suppression. RunAndAnswer queues an answer and then calls RunUnlessSuppressed,
 * reporting whether the notice ever became the active modal widget. Settings go to a temporary
 * directory held for each test.
 */
#include "station/dialogs/tray_notice_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "support/korvan_app.h"
#include "settings/settings_section.h"
#include "common/dialog_controls.h"
#include "common/private_text_table.h"

namespace korvan {
namespace {

using test::Control;

class TrayNoticeTest : public ::testing::Test {
 protected:
  // Runs the notice as the main window does, answering it with `answer` once it is up.
  static bool RunAndAnswer(const std::function<void(CTrayNoticeDlg&)>& answer) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* notice = qobject_cast<CTrayNoticeDlg*>(QApplication::activeModalWidget());
      if (notice == nullptr) return;
      shown = true;
      answer(*notice);
    });
    CTrayNoticeDlg::RunUnlessSuppressed(nullptr);
    // False means the queued answer found no notice up, which is how a suppressed notice shows.
    return shown;
  }

  // True only if the section opens, DontShowMinMsg reads as a dword, and that dword is 1.
  static bool Stored() {
    CSettingsKey key;
    std::uint32_t value = 0;
    return OpenSettingsSection(key, App().appTitle, {}) == kSettingsOk &&
           key.QueryDword("DontShowMinMsg", value) == kSettingsOk && value == 1;
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
};

TEST_F(TrayNoticeTest, ShowsItsTexts) {
  // The program icon of the shipped station directory.
  const std::string savedDir = App().appDir;
  // Points appDir at the shipped station resources, two levels above the test data directory, so
  // the notice finds the program icon.
  App().appDir = std::filesystem::path(KORVAN_TEST_DATA_DIR).parent_path().parent_path().string() +
                 "/resources/station/";
  CTrayNoticeDlg notice;
  // Restored right after construction, so the icon has to be loaded by the constructor.
  App().appDir = savedDir;
  EXPECT_EQ(notice.windowTitle(), "Attention");
  EXPECT_EQ(Control<QLabel>(notice, 1179)->text(), "The program will be minimized into tray bar.");
  auto* box = Control<QCheckBox>(notice, 1169);
  EXPECT_EQ(box->text(), "Don't show me this message again");
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(Control<QPushButton>(notice, 1)->text(), "OK");
  // The picture label is found by object name, not by id.
  EXPECT_FALSE(Control<QLabel>(notice, "picture")->pixmap().isNull());
  notice.show();
  QDir().mkpath(QStringLiteral("/tmp/korvan-shots"));
  notice.grab().save(QStringLiteral("/tmp/korvan-shots/tray_notice.png"));
}

TEST_F(TrayNoticeTest, OnlyOkWithTheBoxTickedStoresTheChoice) {
  // OK without the box, Escape with the box: nothing stored, shown again next time.
  EXPECT_TRUE(RunAndAnswer([](CTrayNoticeDlg& notice) { Control<QPushButton>(notice, 1)->click(); }));
  EXPECT_FALSE(Stored());
  EXPECT_TRUE(RunAndAnswer([](CTrayNoticeDlg& notice) {
    Control<QCheckBox>(notice, 1169)->setChecked(true);
    // Escape rejects the notice, so the ticked box is dropped.
    QTest::keyClick(&notice, Qt::Key_Escape);
  }));
  EXPECT_FALSE(Stored());
  EXPECT_FALSE(CTrayNoticeDlg::Suppressed());

  EXPECT_TRUE(RunAndAnswer([](CTrayNoticeDlg& notice) {
    Control<QCheckBox>(notice, 1169)->setChecked(true);
    Control<QPushButton>(notice, 1)->click();
  }));
  EXPECT_TRUE(Stored());
  EXPECT_TRUE(CTrayNoticeDlg::Suppressed());
  // A stored choice keeps the notice from ever coming up, so the answer never runs.
  EXPECT_FALSE(RunAndAnswer([](CTrayNoticeDlg& notice) { notice.reject(); }));
}

// "abcd" does not suppress while "abc" does, so the size of the stored value decides, not its
// text; a dword of 0 also suppresses, so the value need not be 1 as Stored() demands.
TEST_F(TrayNoticeTest, AnyValueOfUpToFourBytesSuppressesTheNotice) {
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, {}), kSettingsOk);
  ASSERT_EQ(key.SetString("DontShowMinMsg", "abcd"), kSettingsOk);
  EXPECT_FALSE(CTrayNoticeDlg::Suppressed());
  ASSERT_EQ(key.SetString("DontShowMinMsg", "abc"), kSettingsOk);
  EXPECT_TRUE(CTrayNoticeDlg::Suppressed());
  ASSERT_EQ(key.SetDword("DontShowMinMsg", 0), kSettingsOk);
  EXPECT_TRUE(CTrayNoticeDlg::Suppressed());
}

}  // namespace
}  // namespace korvan
