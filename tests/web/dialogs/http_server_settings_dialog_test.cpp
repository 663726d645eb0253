/*
 * Checks CHttpServerSettingsDlg, the Qt dialog for WebServerSettings. Its controls are reached by
 * numeric id through test::Control, and it shows the values it was given. OK validates every
 * field, writes them back and stores them, while Cancel leaves both alone. Refusals are read from
 * presenter_.shown instead of a message box. Modal runs are driven by a zero-delay QTimer that
 * finds the dialog as the active modal widget, edits it and clicks OK (id 1) or Cancel (id 2).
 */
#include "web/dialogs/http_server_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/screenshot.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

using test::Control;

class HttpServerSettingsDialogTest : public ::testing::Test {
 protected:
  static QString Text(const QWidget& dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
  static void SetText(const QWidget& dialog, int id, const QString& text) {
    Control<QLineEdit>(dialog, id)->setText(text);
  }
  static void Click(const QWidget& dialog, int id) { Control<QPushButton>(dialog, id)->click(); }
  static bool Enabled(const QWidget& dialog, int id) {
    // isEnabledTo checks the control and its ancestors below the dialog, so the answer does not
    // depend on whether the dialog is shown.
    return Control<QWidget>(dialog, id)->isEnabledTo(const_cast<QWidget*>(&dialog));
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  test::CRecordingPresenter presenter_;
};

TEST_F(HttpServerSettingsDialogTest, ShowsTheValuesAndEnablesTheFileAndRefreshFieldsByTheirBoxes) {
  WebServerSettings settings;
  settings.refreshMs = 2500;
  settings.webCam = false;
  settings.saveFile = true;
  settings.livePath = "/tmp/live.jpg";
  CHttpServerSettingsDlg dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "HTTP Server Settings");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 620);
  // Defaults appear for the port (80), quality (50), bind address (empty, meaning every address)
  // and stream rate (10).
  EXPECT_EQ(Text(dialog, 1007), "80");
  // refreshMs 2500 is split into 2 seconds and 500 milliseconds across the two spin boxes.
  EXPECT_EQ(Control<QSpinBox>(dialog, 1035)->value(), 2);
  EXPECT_EQ(Control<QSpinBox>(dialog, 1036)->value(), 500);
  EXPECT_EQ(Text(dialog, 1063), "/tmp/live.jpg");
  EXPECT_EQ(Text(dialog, 1122), "50");
  EXPECT_EQ(Text(dialog, 1601), "");
  EXPECT_EQ(Text(dialog, 1602), "10");
  EXPECT_FALSE(Control<QWidget>(dialog, 1034)->isVisibleTo(&dialog)) << "packet size hidden";
  EXPECT_FALSE(Enabled(dialog, 1162)) << "no Web Events dialog to open";

  auto* webCam = Control<QCheckBox>(dialog, 1124);
  auto* saveFile = Control<QCheckBox>(dialog, 1150);
  struct Case {
    bool webCam, saveFile, pathEnabled, refreshEnabled;
  };
  // The path field and its button 1024 follow saveFile alone, while the refresh boxes are enabled
  // when either box is checked. So webCam without saveFile enables only the refresh.
  for (const Case& c : {Case{false, true, true, true}, Case{true, false, false, true},
                        Case{false, false, false, false}, Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.webCam << c.saveFile);
    webCam->setChecked(c.webCam);
    saveFile->setChecked(c.saveFile);
    EXPECT_EQ(Enabled(dialog, 1063), c.pathEnabled);
    EXPECT_EQ(Enabled(dialog, 1024), c.pathEnabled);
    for (int id : {1035, 1036}) EXPECT_EQ(Enabled(dialog, id), c.refreshEnabled) << id;
  }
}

TEST_F(HttpServerSettingsDialogTest, TheQualityFieldFollowsItsScrollBar) {
  CHttpServerSettingsDlg dialog(WebServerSettings{});
  auto* quality = Control<QScrollBar>(dialog, 1121);
  // Starting at the default 50, a page step gives 55, a single step back gives 54 and
  // SliderToMinimum gives 10; the text field follows each action.
  EXPECT_EQ(quality->minimum(), 10);
  EXPECT_EQ(quality->maximum(), 100);
  EXPECT_EQ(quality->pageStep(), 5);
  quality->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(Text(dialog, 1122), "55");
  quality->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Text(dialog, 1122), "54");
  quality->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Text(dialog, 1122), "10");
}

TEST_F(HttpServerSettingsDialogTest, EveryFieldReadsWhole) {
  WebServerSettings settings;
  // 20000999 ms splits into 20000 seconds and 999 milliseconds, the seconds at the spin box
  // maximum.
  settings.refreshMs = 20000 * 1000 + 999;
  settings.saveFile = true;
  settings.livePath = "/home/station-operator/korvan/cameras/front-door/web/kv_live_cam2.jpg";
  CHttpServerSettingsDlg dialog(settings);
  // Showing the dialog lets the layout give the widgets their real widths before they are
  // measured.
  dialog.show();
  test::KeepScreenshot(dialog, "http_server_settings");

  // The refresh is one number of seconds and one of milliseconds, each up to 20000.
  EXPECT_EQ(dialog.findChildren<QSpinBox*>().size(), 2) << "no second field for the same number";
  for (int id : {1035, 1036}) {
    auto* spin = Control<QSpinBox>(dialog, id);
    EXPECT_EQ(spin->maximum(), 20000) << id;
    // At least the size hint's width, so five-digit values are not clipped.
    EXPECT_GE(spin->width(), spin->sizeHint().width()) << id;
  }
  EXPECT_EQ(Control<QSpinBox>(dialog, 1035)->value(), 20000);
  EXPECT_EQ(Control<QSpinBox>(dialog, 1036)->value(), 999);

  // The path shows from its start, and the field is wide enough for all of it.
  auto* path = Control<QLineEdit>(dialog, 1063);
  // The cursor at 0 shows the start of a long path, and the tooltip repeats all of it.
  EXPECT_EQ(path->cursorPosition(), 0);
  EXPECT_GT(path->width(), path->fontMetrics().horizontalAdvance(path->text()));
  EXPECT_EQ(path->toolTip(), path->text());
  // The number fields hold their widest values.
  const std::pair<int, const char*> widest[] = {{1007, "32768"}, {1122, "100"}, {1602, "30"}};
  for (const auto& [id, text] : widest) {
    auto* edit = Control<QLineEdit>(dialog, id);
    // The 4 extra pixels leave room for the frame around the text.
    EXPECT_GT(edit->width(), edit->fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 4) << id;
  }
}

TEST_F(HttpServerSettingsDialogTest, OkStoresEveryValueAtOnce) {
  WebServerSettings settings;
  std::string chosenFrom;
  int loggingOpened = 0;
  HttpServerSettingsHooks hooks;
  hooks.configureLogging = [&](QWidget*) { ++loggingOpened; };
  hooks.chooseFile = [&](QWidget*, const std::string& current) {
    chosenFrom = current;
    return std::string("/srv/cam/live.jpg");
  };
  // Run blocks in a modal loop, so the edits come from this timer, which fires once the loop runs.
  // An ASSERT failure here only returns from the lambda.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CHttpServerSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    SetText(*dialog, 1007, QStringLiteral("8080"));
    Control<QCheckBox>(*dialog, 1168)->setChecked(false);
    Control<QScrollBar>(*dialog, 1121)->setValue(75);
    Control<QCheckBox>(*dialog, 1150)->setChecked(true);
    // With saveFile checked, the button calls chooseFile with the default live picture path, as
    // the settings hold none. Its result replaces the path.
    Click(*dialog, 1024);
    // With a configureLogging hook the button is enabled, and clicking it calls the hook once.
    Click(*dialog, 1162);
    Control<QSpinBox>(*dialog, 1035)->setValue(2);
    Control<QSpinBox>(*dialog, 1036)->setValue(500);
    SetText(*dialog, 1601, QStringLiteral("127.0.0.1"));
    SetText(*dialog, 1602, QStringLiteral("25"));
    Click(*dialog, 1);
  });
  ASSERT_TRUE(CHttpServerSettingsDlg::Run(settings, nullptr, hooks));
  EXPECT_EQ(chosenFrom, DefaultLivePicturePath());
  EXPECT_EQ(loggingOpened, 1);
  EXPECT_TRUE(presenter_.shown.empty());

  WebServerSettings expected;
  expected.port = 8080;
  expected.pubArchived = false;
  expected.jpegQuality = 75;
  expected.saveFile = true;
  expected.livePath = "/srv/cam/live.jpg";
  // 2 seconds plus 500 milliseconds give 2500.
  expected.refreshMs = 2500;
  expected.bindAddress = "127.0.0.1";
  expected.streamMaxFps = 25;
  EXPECT_EQ(settings, expected);
  WebServerSettings stored;
  ASSERT_TRUE(LoadWebServerSettings(stored));
  // Loading back from storage gives the same values, so OK stored them as well as writing them to
  // the struct.
  EXPECT_EQ(stored, expected);
}

TEST_F(HttpServerSettingsDialogTest, ValuesOutsideTheirRangesAreRefusedAndTheDialogStaysOpen) {
  struct Case {
    int id;
    const char* text;
    const char* message;
  };
  // The port must lie in 0..32768 and the stream rate in 1..30; the bind address must be a dotted
  // IPv4 address or empty, so a host name is refused.
  const Case cases[] = {
      {1007, "32769", "Please enter an integer between 0 and 32768."},
      {1007, "-1", "Please enter an integer between 0 and 32768."},
      {1602, "0", "Please enter an integer between 1 and 30."},
      {1602, "31", "Please enter an integer between 1 and 30."},
      {1601, "localhost", "Please enter an IPv4 address such as 127.0.0.1, or nothing for every address."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " " << c.text);
    CHttpServerSettingsDlg dialog(WebServerSettings{});
    dialog.show();
    SetText(dialog, c.id, QString::fromUtf8(c.text));
    presenter_.shown.clear();
    // Clicking OK on a shown, non-modal dialog lets the test check afterwards that it stayed open.
    // Exactly one message is expected, and focus returns to the refused field.
    Click(dialog, 1);
    ASSERT_EQ(presenter_.shown.size(), 1u);
    EXPECT_EQ(presenter_.shown[0], c.message);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), Control<QLineEdit>(dialog, c.id));
  }
  WebServerSettings untouched;
  // The return value is ignored: with nothing stored, the struct keeps its defaults.
  LoadWebServerSettings(untouched);
  EXPECT_EQ(untouched, WebServerSettings{}) << "nothing stored";
}

TEST_F(HttpServerSettingsDialogTest, CancelStoresNothing) {
  WebServerSettings settings;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CHttpServerSettingsDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    SetText(*dialog, 1007, QStringLiteral("8080"));
    Click(*dialog, 2);
  });
  // Cancel returns false, and the port typed as 8080 never reaches the struct.
  EXPECT_FALSE(CHttpServerSettingsDlg::Run(settings, nullptr));
  EXPECT_EQ(settings.port, 80u);
  WebServerSettings stored;
  // A non-default port would be overwritten by any stored section, so finding 1 afterwards shows
  // nothing was written.
  stored.port = 1;
  LoadWebServerSettings(stored);
  EXPECT_EQ(stored.port, 1u) << "no section written";
}

}  // namespace
}  // namespace korvan
