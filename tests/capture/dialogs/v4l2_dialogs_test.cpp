// The format and source dialogs of a USB camera, opened by the "Devices" command on a scripted
// camera: what they offer, what they change at once, what they keep.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSlider>

#include "capture/capture_test_env.h"
#include "capture/device_selector.h"
#include "capture/dialogs/v4l2_controls_dialog.h"
#include "capture/dialogs/v4l2_format_dialog.h"
#include "capture/file_image_device.h"
#include "capture/qt/qt_capture_ui.h"
#include "capture/v4l2_device.h"
#include "common/dialog_controls.h"
#include "common/fake_v4l2_port.h"
#include "common/modal_script.h"

namespace korvan {
namespace {

using test::CModalScript;
using test::Control;

const QString kBrightness = QStringLiteral("control%1").arg(V4L2_CID_BRIGHTNESS);

// The device kinds of the selector reach the cameras of this port.
test::CFakeV4l2Port& Cameras() {
  static test::CFakeV4l2Port port;
  return port;
}

std::unique_ptr<CCaptureDevice> MakeCamera() { return std::make_unique<CV4l2Device>(Cameras()); }
std::unique_ptr<CCaptureDevice> MakeFile() { return std::make_unique<CFileImageDevice>(); }

constexpr DeviceKind kKinds[] = {{kDeviceTypeV4l2, &MakeCamera}, {kDeviceTypeFileImage, &MakeFile}};

void Pick(QComboBox* list, const QString& text) {
  ASSERT_NE(list, nullptr);
  const int index = list->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  list->setCurrentIndex(index);
}

QStringList Items(const QComboBox* list) {
  QStringList items;
  for (int i = 0; list != nullptr && i < list->count(); ++i) items << list->itemText(i);
  return items;
}

class V4l2DialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::FakeCamera camera = test::MakeFakeCamera({V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}, {{640, 480}, {320, 240}});
    camera.formats[0].sizes.pop_back();  // YUYV only at 640 x 480
    camera.formats[0].description = "YUYV 4:2:2";
    camera.formats[1].description = "Motion-JPEG";
    camera.card = "Porch Camera";
    Cameras().Plug(0, camera);
  }

  // The "Devices" command choosing the camera and answering its two dialogs with `source` and
  // `format`.
  void ChooseCamera(CModalScript::Step source, CModalScript::Step format) {
    CModalScript script({
        CModalScript::Press("ctl1", [](QWidget& dialog) {
          auto* list = Control<QListWidget>(dialog, "ctl1008");
          ASSERT_EQ(list->count(), 2);
          EXPECT_EQ(list->item(0)->text(), "VFW Porch Camera");
          list->setCurrentRow(0);
        }),
        std::move(source),
        std::move(format),
    });
    EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
    EXPECT_TRUE(script.Done());
  }

  test::CCaptureTestEnv env_;
  CQtCaptureUi ui_;
  CDeviceSelector selector_{kKinds};
};

TEST_F(V4l2DialogsTest, ChosenFormatAndControlsAreSavedAndTakeEffect) {
  ChooseCamera(CModalScript::Press("ctl1",
                                   [](QWidget& dialog) {
                                     EXPECT_EQ(dialog.windowTitle(), "Video Source");
                                     auto* brightness = Control<QSlider>(dialog, kBrightness);
                                     ASSERT_NE(brightness, nullptr);
                                     EXPECT_EQ(brightness->value(), 128);
                                     EXPECT_EQ(brightness->maximum(), 255);
                                     brightness->setValue(200);
                                     EXPECT_EQ(Cameras().ControlValue(0, V4L2_CID_BRIGHTNESS), 200)
                                         << "the camera follows the slider at once";
                                   }),
               CModalScript::Press("ctl1", [](QWidget& dialog) {
                 EXPECT_EQ(dialog.windowTitle(), "Video Format");
                 auto* formats = Control<QComboBox>(dialog, "formatList");
                 auto* sizes = Control<QComboBox>(dialog, "sizeList");
                 EXPECT_EQ(Items(formats), (QStringList{"YUYV 4:2:2 (YUYV)", "Motion-JPEG (MJPG)"}));
                 EXPECT_EQ(Items(sizes), QStringList{"640 x 480"});
                 Pick(formats, "Motion-JPEG (MJPG)");
                 EXPECT_EQ(Items(sizes), (QStringList{"640 x 480", "320 x 240"})) << "the sizes of that format";
                 Pick(sizes, "320 x 240");
                 auto* rates = Control<QComboBox>(dialog, "rateList");
                 EXPECT_EQ(Items(rates), (QStringList{"Camera's own rate", "30 fps", "15 fps"}));
                 Pick(rates, "15 fps");
               }));
  EXPECT_EQ(selector_.Type(), kDeviceTypeV4l2);
  EXPECT_EQ(selector_.GetWidth(), 320);
  EXPECT_EQ(selector_.GetHeight(), 240);

  // Kept in the settings, and asked of the camera when it starts.
  CV4l2Device stored(Cameras());
  ASSERT_TRUE(stored.Load());
  EXPECT_EQ(stored.Settings().Format(), (V4l2FormatChoice{V4L2_PIX_FMT_MJPEG, 320, 240, {1, 15}}));
  EXPECT_EQ(stored.Settings().controls.at(V4L2_CID_BRIGHTNESS), 200);
  EXPECT_EQ(stored.Settings().deviceId, V4l2DeviceId("Porch Camera", "usb-0000:00:14.0-1"));
  test::FakeCamera fresh = Cameras().CameraAt(0);
  fresh.controls[0].value = 128;
  fresh.fourcc = V4L2_PIX_FMT_YUYV;
  Cameras().Plug(0, fresh);
  ASSERT_TRUE(stored.RefreshFormat(&ui_));
  ASSERT_TRUE(stored.Start(&ui_));
  EXPECT_EQ(Cameras().CameraAt(0).fourcc, V4L2_PIX_FMT_MJPEG);
  EXPECT_EQ(Cameras().CameraAt(0).interval, (FrameInterval{1, 15}));
  EXPECT_EQ(Cameras().ControlValue(0, V4L2_CID_BRIGHTNESS), 200);
  stored.Stop();
}

TEST_F(V4l2DialogsTest, CancelledDialogsPutTheCameraBackAndKeepNothing) {
  ChooseCamera(CModalScript::Press("ctl2",
                                   [](QWidget& dialog) {
                                     Control<QSlider>(dialog, kBrightness)->setValue(10);
                                     EXPECT_EQ(Cameras().ControlValue(0, V4L2_CID_BRIGHTNESS), 10);
                                   }),
               CModalScript::Press("ctl2", [](QWidget& dialog) {
                 Pick(Control<QComboBox>(dialog, "formatList"), "Motion-JPEG (MJPG)");
               }));
  EXPECT_EQ(Cameras().ControlValue(0, V4L2_CID_BRIGHTNESS), 128) << "the value before the dialog";
  CV4l2Device stored(Cameras());
  ASSERT_TRUE(stored.Load());
  EXPECT_TRUE(stored.Settings().controls.empty());
  EXPECT_EQ(stored.Settings().fourcc, 0u);
  EXPECT_EQ(selector_.GetWidth(), 640) << "the camera's own size";
}

TEST_F(V4l2DialogsTest, ACameraWithoutControlsSaysSo) {
  CV4l2ControlsDialog dialog({}, {});
  bool told = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    told = told || label->text() == "The camera has no picture controls.";
  }
  EXPECT_TRUE(told);
}

}  // namespace
}  // namespace korvan
