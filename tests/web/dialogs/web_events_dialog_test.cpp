/*
 * Checks the web events dialog built from one fixed set of access-log settings. It checks the
 * title and help topic, and that the five kind checkboxes are enabled only while ctl1192 is
 * checked. It checks that the browse button stores the chosen directory with a trailing slash. It
 * checks that the modal run saves the edits on one button and drops them on the other. The fixture
 * gives each test a temporary directory tied to KORVAN_SETTINGS_DIR, plus a text table and a
 * station, so loading saved settings starts from nothing.
 */
#include "web/dialogs/web_events_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "archive/archive_test_support.h"
#include "common/dialog_controls.h"
#include "common/private_text_table.h"

namespace korvan {
namespace {

using test::Control;

// These boxes should be disabled while ctl1192 is unchecked and enabled once it is checked; each
// one is checked on its own, so their order does not matter.
constexpr const char* kKinds[] = {"ctl1193", "ctl1101", "ctl1195", "ctl1197", "ctl1196"};

class WebEventsDialogTest : public ::testing::Test {
 protected:
  // Logging starts disabled, so the kinds start disabled. logJpg is set so that a true value can
  // be seen passing through EditedSettings, and logHtml stays at its default.
  static WebAccessLogSettings Sample() {
    WebAccessLogSettings settings;
    settings.directory = "/srv/logs/";
    settings.enabled = false;
    settings.logJpg = true;
    settings.logError = true;
    return settings;
  }

  // Gives each test its own settings directory, so LoadWebAccessLogSettings finds nothing saved by
  // an earlier test.
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  test::CScopedStation station_{"/srv/korvan/", 1};
};

TEST_F(WebEventsDialogTest, TheKindsFollowTheMasterSwitch) {
  CWebEventsDialog dialog(Sample());
  EXPECT_EQ(dialog.windowTitle(), "Web Events");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 690);
  EXPECT_TRUE(Control<QLineEdit>(dialog, "ctl1025")->isReadOnly());
  EXPECT_EQ(Control<QCheckBox>(dialog, "ctl1192")->text(), "Enable events logging");
  // Sample() has enabled false; the streamed kind names the checkbox that failed.
  for (const char* kind : kKinds) EXPECT_FALSE(Control<QCheckBox>(dialog, kind)->isEnabled()) << kind;
  // Checking the master box must enable the kinds at once, with no other event needed.
  Control<QCheckBox>(dialog, "ctl1192")->setChecked(true);
  for (const char* kind : kKinds) EXPECT_TRUE(Control<QCheckBox>(dialog, kind)->isEnabled()) << kind;
  // EditedSettings follows the controls: enabled comes from the box just checked, logJpg from
  // Sample() and logHtml from the default.
  EXPECT_EQ(dialog.EditedSettings().enabled, true);
  EXPECT_EQ(dialog.EditedSettings().logJpg, true);
  EXPECT_EQ(dialog.EditedSettings().logHtml, false);
}

TEST_F(WebEventsDialogTest, BrowseAsksWithTheTitleAndEndsTheChoiceWithASlash) {
  QString askedTitle;
  // The third constructor argument is the directory chooser that the dialog calls. This one
  // records the title it is asked with and returns a path without a trailing slash.
  CWebEventsDialog dialog(Sample(), nullptr, [&](QWidget*, const QString& title, const QString&) {
    askedTitle = title;
    return QStringLiteral("/var/log/korvan");
  });
  Control<QPushButton>(dialog, "ctl1024")->click();
  EXPECT_EQ(askedTitle, "Please select directory for JPG files");
  // "/var/log/korvan" is stored as "/var/log/korvan/".
  EXPECT_EQ(dialog.EditedSettings().directory, "/var/log/korvan/");
}

TEST_F(WebEventsDialogTest, OkStoresAndSavesCancelDropsTheEdits) {
  // ctl2 runs first and is expected to cancel, then ctl1 is expected to accept; cancelling first
  // means nothing has been saved when the cancel branch loads the stored settings.
  for (const char* button : {"ctl2", "ctl1"}) {
    // The zero-delay timer fires after RunWebEventsDialog has entered its modal loop, so the
    // lambda finds the dialog as the active modal widget and edits it from inside that loop.
    QTimer::singleShot(0, [button] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      Control<QCheckBox>(*modal, "ctl1192")->setChecked(true);
      // The accept branch expects logOther to be true after this box is checked.
      Control<QCheckBox>(*modal, "ctl1196")->setChecked(true);
      Control<QPushButton>(*modal, button)->click();
    });
    WebAccessLogSettings settings = Sample();
    // Blocks in the modal loop until the timer's click ends it.
    const bool ok = RunWebEventsDialog(nullptr, settings);
    WebAccessLogSettings stored;
    LoadWebAccessLogSettings(stored);  // nothing stored keeps the defaults
    if (std::string_view(button) == "ctl2") {
      EXPECT_FALSE(ok);
      // Cancel leaves the caller's settings exactly as they were passed in.
      EXPECT_EQ(settings, Sample());
      EXPECT_EQ(stored, WebAccessLogSettings{}) << "nothing written";
    } else {
      EXPECT_TRUE(ok);
      EXPECT_TRUE(settings.enabled && settings.logOther && settings.logJpg);
      // Accepting updates the caller's settings and saves them, so loading them back gives equal
      // values.
      EXPECT_EQ(stored, settings);
    }
  }
}

}  // namespace
}  // namespace korvan
