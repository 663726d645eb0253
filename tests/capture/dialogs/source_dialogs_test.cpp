// The dialogs of the pipeline and FTP sources on the desktop: they open filled from the settings,
// save what was entered, and the device works with it afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "capture/capture_test_env.h"
#include "capture/dialogs/ftp_capture_dialog.h"
#include "capture/dialogs/gstreamer_source_dialog.h"
#include "capture/ftp_image_device.h"
#include "capture/gstreamer_device.h"
#include "capture/qt/qt_capture_ui.h"
#include "common/dialog_controls.h"
#include "common/modal_script.h"
#include "platform/machine_key.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

using test::CModalScript;
using test::Control;

class SourceDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedKey_ = App().machineKey;
    App().machineKey = MachineKeyFromIdentity("uuid:dialog-test");
  }
  void TearDown() override { App().machineKey = savedKey_; }

  test::CCaptureTestEnv env_;
  CQtCaptureUi ui_;
  std::string savedKey_;
};

TEST_F(SourceDialogsTest, PipelineSourceAndFormatAreSavedAndUsed) {
  CGStreamerDevice device;
  ASSERT_TRUE(device.Load());
  device.Open(&ui_);
  ASSERT_TRUE(device.HasSourceDialog());
  {
    CModalScript script({CModalScript::Press("ctl1", [](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Video Source");
      Control<QRadioButton>(dialog, "pipeline")->setChecked(true);
      EXPECT_FALSE(Control<QLineEdit>(dialog, "url")->isEnabled());
      Control<QLineEdit>(dialog, "description")->setText("videotestsrc pattern=red ! video/x-raw,width=176,height=144");
    })});
    ASSERT_TRUE(device.SourceDialog(&ui_));
    EXPECT_TRUE(script.Done());
  }
  EXPECT_TRUE(device.IsReady()) << device.LastError();

  // The format dialog offers the sizes a stream is scaled to; the first one is 160 x 120.
  CModalScript format({CModalScript::Press("ctl1", [](QWidget& dialog) {
    auto* formats = Control<QComboBox>(dialog, "formats");
    EXPECT_EQ(formats->currentIndex(), 0) << "as the source delivers";
    EXPECT_EQ(formats->itemText(1), "RGB 24 160 x 120");
    formats->setCurrentIndex(1);
  })});
  ASSERT_TRUE(device.FormatDialog(&ui_));
  EXPECT_TRUE(format.Done());

  CGStreamerDevice reloaded;
  ASSERT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.Settings().kind, GStreamerSourceKind::kPipeline);
  ASSERT_TRUE(reloaded.Open(&ui_));
  ASSERT_TRUE(reloaded.RefreshFormat(&ui_)) << reloaded.LastError();
  EXPECT_EQ(reloaded.GetWidth(), 160);
  EXPECT_EQ(reloaded.GetHeight(), 120);
}

TEST_F(SourceDialogsTest, AddressPasswordHasAMaskedEditOfItsOwn) {
  GStreamerSettings settings;
  settings.kind = GStreamerSourceKind::kUrl;
  settings.url = "rtsp://viewer@cam/live";
  settings.password = "hidden";
  CGStreamerSourceDialog dialog(settings, {{"/dev/video0", "Desk camera"}});
  EXPECT_EQ(Control<QLineEdit>(dialog, "url")->text(), "rtsp://viewer@cam/live");
  auto* password = Control<QLineEdit>(dialog, "password");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->text(), "hidden");
  // A password typed into the address moves out of it.
  Control<QLineEdit>(dialog, "url")->setText("rtsp://op:typed@cam/other");
  GStreamerSettings edited = dialog.EditedSettings();
  EXPECT_EQ(edited.url, "rtsp://op@cam/other");
  EXPECT_EQ(edited.password, "typed");

  Control<QRadioButton>(dialog, "camera")->setChecked(true);
  edited = dialog.EditedSettings();
  EXPECT_EQ(edited.kind, GStreamerSourceKind::kDevice);
  EXPECT_EQ(edited.deviceId, "/dev/video0");
}

TEST_F(SourceDialogsTest, FtpDialogSavesTheServerAndRefusesLineBreaks) {
  CFtpImageDevice device;
  ASSERT_TRUE(device.Load());
  ASSERT_TRUE(device.Open(&ui_));
  CModalScript script({CModalScript::Press("ctl1", [](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "FTP Capture Device");
    EXPECT_EQ(dialog.property("helpTopic").toInt(), 670);
    EXPECT_FALSE(Control<QSpinBox>(dialog, "ctl1175")->isEnabled()) << "continuous by default";
    EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1126")->text(), "image.jpg");
    Control<QLineEdit>(dialog, "ctl1000")->setText("cam.example");
    Control<QSpinBox>(dialog, "ctl1007")->setValue(2121);
    Control<QLineEdit>(dialog, "ctl1001")->setText("camera");
    EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1063")->echoMode(), QLineEdit::Password);
    Control<QLineEdit>(dialog, "ctl1063")->setText("s3cret");
    Control<QCheckBox>(dialog, "ctl1177")->setChecked(true);
    Control<QRadioButton>(dialog, "ctl1170")->setChecked(true);
    EXPECT_TRUE(Control<QSpinBox>(dialog, "ctl1175")->isEnabled());
    Control<QSpinBox>(dialog, "ctl1175")->setValue(5);
    Control<QSpinBox>(dialog, "ctl1174")->setValue(250);
  })});
  ASSERT_TRUE(device.SourceDialog(&ui_));
  EXPECT_TRUE(script.Done());

  CFtpImageDevice reloaded;
  ASSERT_TRUE(reloaded.Load());
  const FtpImageSettings& s = reloaded.Settings();
  EXPECT_EQ(s.host, "cam.example");
  EXPECT_EQ(s.port, 2121u);
  EXPECT_EQ(s.password, "s3cret");
  EXPECT_TRUE(s.disconnectAfter);
  EXPECT_EQ(s.refreshType, FtpRefreshType::kAtTimes);
  EXPECT_EQ(s.refreshMs, 5250u);
  EXPECT_EQ(reloaded.ExpectedFrameIntervalMs(), 5250u);

  FtpImageSettings withBreak = s;
  withBreak.remoteFile = "a.jpg\nDELE b.jpg";
  CFtpCaptureDialog refusing(withBreak);
  refusing.show();
  Control<QPushButton>(refusing, "ctl1")->click();
  EXPECT_NE(refusing.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace korvan
