/*
 * Tests the upload settings dialog on its own and through CUploadSettingsDialog::Edit with a
 * channel. During each test the fixture swaps App()'s machine key for a fixed one and points the
 * settings at a temporary directory, so what Edit stores can be read back with
 * LoadFtpUploadSettings. The tests check fields, ranges and which check box enables which
 * controls, answer the modal dialog through PressInModal, and check that captions come from the
 * text table.
 */
#include "notify/dialogs/upload_settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <functional>

#include "common/dialog_controls.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "notify/ftp_upload_channel.h"
#include "platform/machine_key.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

using test::Control;

class UploadSettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved here and restored in TearDown, so later tests see the key they started with.
    savedKey_ = App().machineKey;
    App().machineKey = MachineKeyFromIdentity("uuid:upload-dialog-test");
  }
  void TearDown() override { App().machineKey = savedKey_; }

  static FtpUploadSettings Sample() {
    FtpUploadSettings settings;
    settings.host = "ftp.example.org";
    settings.port = 2121;
    settings.user = "camera";
    settings.password = "secret";
    settings.jpegDir = "alarms";
    settings.webDir = "web";
    return settings;
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  std::string savedKey_;
};

TEST_F(UploadSettingsDialogTest, ShowsTheSettingsAndEnablesDependentsByTheirBoxes) {
  CUploadSettingsDialog dialog(Sample());
  EXPECT_EQ(dialog.windowTitle(), "Upload Settings");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 640);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1000)->text(), "ftp.example.org");
  EXPECT_EQ(Control<QLineEdit>(dialog, 1000)->maxLength(), 150);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1063)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Control<QLineEdit>(dialog, 1005)->maxLength(), 1024);
  EXPECT_EQ(Control<QCheckBox>(dialog, 1004)->text(), "Web page && events");
  struct Range {
    int id;
    int low;
    int high;
    int value;
  };
  // Port, interval and count spin boxes, each with its limits and its starting value.
  for (const Range& r : {Range{1007, 1, 65535, 2121}, Range{1114, 1, 200000, 2000}, Range{1116, 1, 1000, 10}}) {
    auto* spin = Control<QSpinBox>(dialog, r.id);
    EXPECT_EQ(spin->minimum(), r.low) << r.id;
    EXPECT_EQ(spin->maximum(), r.high) << r.id;
    EXPECT_EQ(spin->value(), r.value) << r.id;
  }
  EXPECT_EQ(Control<QSpinBox>(dialog, 1114)->singleStep(), 100);

  // Each box with the controls it enables; all start cleared except the two upload kinds.
  Control<QCheckBox>(dialog, 1003)->setChecked(false);
  Control<QCheckBox>(dialog, 1004)->setChecked(false);
  struct Dependents {
    int box;
    std::vector<int> controls;
  };
  for (const Dependents& d : {Dependents{1013, {1012}}, Dependents{2309, {2311}}, Dependents{1004, {1006}},
                              Dependents{1115, {1116}}, Dependents{1112, {1114, 1010, 1005}},
                              Dependents{1010, {1011}}}) {
    for (int id : d.controls) EXPECT_FALSE(Control<QWidget>(dialog, id)->isEnabled()) << id;
    Control<QCheckBox>(dialog, d.box)->setChecked(true);
    for (int id : d.controls) EXPECT_TRUE(Control<QWidget>(dialog, id)->isEnabled()) << id;
  }
  Control<QCheckBox>(dialog, 1112)->setChecked(false);
  EXPECT_FALSE(Control<QWidget>(dialog, 1011)->isEnabled()) << "the fixed name needs continuous uploading";
  Control<QCheckBox>(dialog, 1003)->setChecked(true);
  // 1005 follows either 1112 or 1003: with 1112 cleared, checking 1003 enables it again.
  EXPECT_TRUE(Control<QWidget>(dialog, 1005)->isEnabled());
}

// Presses the button `name` of the next modal dialog once the event loop runs it.
void PressInModal(const char* name, std::function<void(QWidget&)> before) {
  // A zero-delay single shot runs only once the event loop turns, which happens inside Edit's
  // modal dialog, so it must be queued before Edit is called.
  QTimer::singleShot(0, [name, before] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    before(*modal);
    Control<QPushButton>(*modal, name)->click();
  });
}

TEST_F(UploadSettingsDialogTest, OkHandsTheEditsToTheChannelAndStoresThemCancelDropsThem) {
  CFtpUploadChannel channel;
  channel.SetSettings(Sample());
  // Pressing ctl2 after a change makes Edit return false and leaves the channel's settings as they
  // were.
  PressInModal("ctl2", [](QWidget& dialog) { Control<QLineEdit>(dialog, 1000)->setText("other"); });
  EXPECT_FALSE(CUploadSettingsDialog::Edit(channel, nullptr));
  EXPECT_EQ(channel.Settings(), Sample());

  PressInModal("ctl1", [](QWidget& dialog) {
    // The host is entered with spaces around it, and the expected settings below have it trimmed.
    Control<QLineEdit>(dialog, 1000)->setText(" ftp.other.net ");
    Control<QLineEdit>(dialog, 1063)->setText("new secret");
    Control<QCheckBox>(dialog, 2309)->setChecked(true);
    Control<QLineEdit>(dialog, 2311)->setText("/etc/ca.pem");
    Control<QCheckBox>(dialog, 1112)->setChecked(true);
    Control<QSpinBox>(dialog, 1114)->setValue(500);
  });
  EXPECT_TRUE(CUploadSettingsDialog::Edit(channel, nullptr));
  FtpUploadSettings expected = Sample();
  expected.host = "ftp.other.net";
  expected.password = "new secret";
  expected.secure = true;
  expected.caFile = "/etc/ca.pem";
  expected.continuous = true;
  expected.continuousMs = 500;
  EXPECT_EQ(channel.Settings(), expected);
  FtpUploadSettings stored;
  // Edit also stored the settings, so loading them back gives the same values.
  ASSERT_TRUE(LoadFtpUploadSettings(stored));
  EXPECT_EQ(stored, expected);
}

TEST_F(UploadSettingsDialogTest, TextsGoThroughTheTextTable) {
  // Each key pairs a context, such as the dialog or its group, with the English text it replaces.
  ASSERT_TRUE(texts_.UseTranslations({{"Dialog-Upload Settings", "Upload-Einstellungen"},
                                      {"Upload Settings-Passive mode", "Passiver Modus"},
                                      {"Upload Settings-Upload settings", "Hochladen"}}));
  CUploadSettingsDialog dialog(Sample());
  EXPECT_EQ(dialog.windowTitle(), "Upload-Einstellungen");
  EXPECT_EQ(Control<QCheckBox>(dialog, 1008)->text(), "Passiver Modus");
  EXPECT_EQ(Control<QWidget>(dialog, 2305)->property("title").toString(), "Hochladen");
}

}  // namespace
}  // namespace korvan
