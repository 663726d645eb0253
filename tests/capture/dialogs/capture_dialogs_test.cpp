#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <optional>

#include "settings/settings_section.h"
#include "capture/capture_test_env.h"
#include "capture/device_kinds.h"
#include "capture/device_selector.h"
#include "capture/dialogs/file_capture_dialog.h"
#include "capture/file_image_device.h"
#include "capture/dialogs/resolution_dialog.h"
#include "capture/dialogs/select_device_dialog.h"
#include "support/dialogs/timed_message_box.h"
#include "capture/qt/qt_capture_ui.h"
#include "common/modal_script.h"
#include "common/dialog_controls.h"
#include "common/screenshot.h"

namespace korvan {
namespace {

using test::CModalScript;
using test::Control;

QPushButton* Ok(const QWidget& dialog) { return Control<QPushButton>(dialog, "ctl1"); }
QPushButton* Cancel(const QWidget& dialog) { return Control<QPushButton>(dialog, "ctl2"); }

bool HasLabel(const QWidget& dialog, const QString& text) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text() == text) return true;
  }
  return false;
}

class CaptureDialogsTest : public ::testing::Test {
 protected:
  test::CCaptureTestEnv env_;
};

TEST_F(CaptureDialogsTest, SelectDeviceListsTheNamesAndAnswersTheChoice) {
  const std::vector<std::string> names{"VFW Porch Camera", "FILE Image Capture Version: 1.0.0", "second device"};
  CSelectDeviceDialog dialog(names, 1);
  EXPECT_EQ(dialog.windowTitle(), "Select Capture Device");
  EXPECT_TRUE(HasLabel(dialog, "Installed Video Capture Devices:"));
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 600);
  auto* list = Control<QListWidget>(dialog, "ctl1008");
  ASSERT_EQ(list->count(), 3) << "a camera was found: no note";
  EXPECT_EQ(list->item(1)->text(), "FILE Image Capture Version: 1.0.0");
  EXPECT_EQ(dialog.SelectedIndex(), 1);
  EXPECT_EQ(Ok(dialog)->text(), "OK");
  EXPECT_EQ(Cancel(dialog)->text(), "Cancel");

  list->setCurrentRow(0);
  dialog.show();
  Ok(dialog)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.SelectedIndex(), 0);

  CSelectDeviceDialog none(names, -1);
  EXPECT_EQ(none.SelectedIndex(), kNoDeviceSelected);
  CSelectDeviceDialog outside(names, 7);
  EXPECT_EQ(outside.SelectedIndex(), kNoDeviceSelected);
}

TEST_F(CaptureDialogsTest, SelectDeviceSaysSoWhenNoCameraWasFound) {
  // The sources that are always there, and no camera found by looking.
  const std::vector<std::string> names{"DS Network camera or pipeline ", "FTP Image Capture Version: 1.0.0",
                                       "FILE Image Capture Version: 1.0.0"};
  CSelectDeviceDialog dialog(names, 2);
  auto* list = Control<QListWidget>(dialog, "ctl1008");
  ASSERT_EQ(list->count(), 4);
  QListWidgetItem* note = list->item(0);
  EXPECT_EQ(note->text(), "No USB camera found");
  EXPECT_FALSE(note->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(note->flags() & Qt::ItemIsSelectable);
  EXPECT_EQ(dialog.SelectedIndex(), 2) << "the indexes are those of the names";
  dialog.show();
  test::KeepScreenshot(dialog, "select_device_no_camera");

  // The keyboard passes the note by, and a click on it chooses nothing.
  list->setFocus();
  list->setCurrentRow(1);
  QTest::keyClick(list, Qt::Key_Up);
  EXPECT_EQ(dialog.SelectedIndex(), 0);
  list->clearSelection();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(note).center());
  EXPECT_EQ(dialog.SelectedIndex(), kNoDeviceSelected);

  // A camera the pipeline source found counts as found.
  CSelectDeviceDialog found({"DS USB Video ", "DS Network camera or pipeline "}, 0);
  EXPECT_EQ(Control<QListWidget>(found, "ctl1008")->count(), 2);
  EXPECT_EQ(found.SelectedIndex(), 0);
}

TEST_F(CaptureDialogsTest, ResolutionOffersTheSixSizesWithThePreselection) {
  CResolutionDialog dialog(3);
  EXPECT_EQ(dialog.windowTitle(), "Image Resolution");
  auto* sizes = Control<QComboBox>(dialog, "ctl1178");
  QStringList texts;
  for (int i = 0; i < sizes->count(); ++i) texts << sizes->itemText(i);
  EXPECT_EQ(texts, (QStringList{"160 x 120", "176 x 144", "240 x 176", "320 x 240", "352 x 288",
                                "640 x 480"}));
  EXPECT_EQ(sizes->currentIndex(), 3);
  EXPECT_TRUE(HasLabel(dialog, "Resolution:"));
  EXPECT_TRUE(HasLabel(dialog, "Bits per pixel:"));
  EXPECT_TRUE(HasLabel(dialog, "RGB 24"));
  sizes->setCurrentIndex(5);
  EXPECT_EQ(dialog.SelectedEntry(), 5);

  CResolutionDialog unknown(-1);
  EXPECT_EQ(unknown.SelectedEntry(), 0);
}

TEST_F(CaptureDialogsTest, FileCaptureShowsTheSettingsAndReturnsTheEdits) {
  FileImageSettings settings;
  settings.fileName = "/srv/cam/front.jpg";
  settings.deleteAfterLoad = false;
  settings.refreshMs = 2750;
  settings.sizeX = 640;
  settings.sizeY = 480;
  CFileCaptureDialog dialog(settings);
  EXPECT_EQ(dialog.windowTitle(), "File Capture Device");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 680);
  auto* name = Control<QLineEdit>(dialog, "ctl1126");
  auto* remove = Control<QCheckBox>(dialog, "ctl1172");
  auto* continuous = Control<QRadioButton>(dialog, "ctl1169");
  auto* atTimes = Control<QRadioButton>(dialog, "ctl1170");
  auto* seconds = Control<QSpinBox>(dialog, "ctl1175");
  auto* milliseconds = Control<QSpinBox>(dialog, "ctl1174");
  EXPECT_EQ(name->text(), "/srv/cam/front.jpg");
  EXPECT_FALSE(remove->isChecked());
  EXPECT_TRUE(continuous->isChecked());
  EXPECT_EQ(seconds->value(), 2);
  EXPECT_EQ(milliseconds->value(), 750);
  EXPECT_EQ(seconds->maximum(), 60000);
  EXPECT_EQ(milliseconds->maximum(), 1000);
  EXPECT_EQ(remove->text(), "Delete file after it was loaded");
  EXPECT_EQ(continuous->text(), "Continuous");
  EXPECT_EQ(atTimes->text(), "At times");
  EXPECT_TRUE(HasLabel(dialog, "Image file name:"));
  EXPECT_TRUE(HasLabel(dialog, "sec"));
  EXPECT_TRUE(HasLabel(dialog, "msec"));
  EXPECT_FALSE(seconds->isEnabled()) << "the interval is for \"At times\" only";
  EXPECT_FALSE(milliseconds->isEnabled());
  EXPECT_EQ(dialog.EditedSettings(), settings) << "nothing edited yet";

  atTimes->setChecked(true);
  EXPECT_TRUE(seconds->isEnabled());
  EXPECT_TRUE(milliseconds->isEnabled());
  name->setText("incoming/cam.jpg");
  remove->setChecked(true);
  seconds->setValue(12);
  milliseconds->setValue(1000);
  const FileImageSettings edited = dialog.EditedSettings();
  EXPECT_EQ(edited.fileName, "incoming/cam.jpg");
  EXPECT_TRUE(edited.deleteAfterLoad);
  EXPECT_EQ(edited.refreshType, FileRefreshType::kAtTimes);
  EXPECT_EQ(edited.refreshMs, 13000u);
  EXPECT_EQ(edited.sizeX, 640) << "fields the dialog does not show stay";

  FileImageSettings opensAtTimes;
  opensAtTimes.refreshType = FileRefreshType::kAtTimes;
  CFileCaptureDialog second(opensAtTimes);
  EXPECT_TRUE(Control<QRadioButton>(second, "ctl1170")->isChecked());
  EXPECT_TRUE(Control<QSpinBox>(second, "ctl1175")->isEnabled());
}

TEST_F(CaptureDialogsTest, DialogsApplyTheTextTable) {
  env_.UseTranslations({{"Dialog-Select Capture Device", "Kamera wählen"},
                        {"Select Capture Device-Cancel", "Abbrechen"},
                        {"File Capture Device-At times", "Zeitweise"},
                        {"Image Resolution-OK", "Gut"}});
  CSelectDeviceDialog select({}, -1);
  EXPECT_EQ(select.windowTitle(), "Kamera wählen");
  EXPECT_EQ(Cancel(select)->text(), "Abbrechen");
  EXPECT_EQ(Ok(select)->text(), "OK");
  CFileCaptureDialog file(FileImageSettings{});
  EXPECT_EQ(Control<QRadioButton>(file, "ctl1170")->text(), "Zeitweise");
  CResolutionDialog resolution(0);
  EXPECT_EQ(Ok(resolution)->text(), "Gut");

  // Every text met was recorded for translators.
  CTextTable written(env_.TitlesPath());
  written.Load();
  std::vector<std::string> keys;
  for (const auto& [key, text] : written.Entries()) keys.push_back(key);
  for (const char* key : {"Dialog-File Capture Device", "File Capture Device-Continuous",
                          "File Capture Device-Delete file after it was loaded",
                          "Dialog-Image Resolution", "Image Resolution-Cancel"}) {
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
  }
}

TEST_F(CaptureDialogsTest, TimedMessageCountsDownAndClosesItself) {
  std::int64_t now = 5000;
  CTimedMessageBox box("There was an error while initializing capture device.", "Warning", 10,
                       nullptr, [&now] { return now; });
  EXPECT_EQ(box.windowTitle(), "Warning");
  EXPECT_EQ(Control<QPlainTextEdit>(box, "ctl1063")->toPlainText(),
            "There was an error while initializing capture device.");
  EXPECT_TRUE(Control<QPlainTextEdit>(box, "ctl1063")->isReadOnly());
  EXPECT_EQ(Ok(box)->text(), "OK (10)");
  box.show();
  now += 500;
  box.Refresh();
  EXPECT_EQ(Ok(box)->text(), "OK (10)");
  now += 4000;
  box.Refresh();
  EXPECT_EQ(Ok(box)->text(), "OK (6)");
  EXPECT_TRUE(box.isVisible());
  now += 5500;
  box.Refresh();
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST_F(CaptureDialogsTest, TimedMessageUsesTheTranslatedButtonText) {
  env_.UseTranslations({{"Warning-OK", "Gut"}});
  std::int64_t now = 0;
  CTimedMessageBox box("text", "Warning", 3, nullptr, [&now] { return now; });
  EXPECT_EQ(Ok(box)->text(), "Gut (3)");
  box.show();
  Ok(box)->click();
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

// Presses the button `name` of the next modal dialog once the event loop runs it.
void PressInModal(const char* name, std::function<void(QWidget&)> before = {}) {
  QTimer::singleShot(0, [name, before] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    if (before) before(*modal);
    Control<QPushButton>(*modal, name)->click();
  });
}

TEST_F(CaptureDialogsTest, DesktopUserInterfaceRunsTheDialogsModally) {
  CQtCaptureUi ui;
  PressInModal("ctl1", [](QWidget& dialog) {
    Control<QListWidget>(dialog, "ctl1008")->setCurrentRow(2);  // below the note that no camera was found
  });
  EXPECT_EQ(ui.SelectDevice({"a", "b"}, 0), 1);
  PressInModal("ctl2");
  EXPECT_EQ(ui.SelectDevice({"a", "b"}, 0), kSelectionCancelled);

  int entry = 1;
  PressInModal("ctl1", [](QWidget& dialog) {
    Control<QComboBox>(dialog, "ctl1178")->setCurrentIndex(4);
  });
  EXPECT_TRUE(ui.ChooseResolution(entry));
  EXPECT_EQ(entry, 4);
  PressInModal("ctl2");
  EXPECT_FALSE(ui.ChooseResolution(entry));
  EXPECT_EQ(entry, 4);

  FileImageSettings settings;
  PressInModal("ctl2", [](QWidget& dialog) {
    Control<QLineEdit>(dialog, "ctl1126")->setText("dropped.jpg");
  });
  EXPECT_FALSE(ui.EditFileCapture(settings));
  EXPECT_EQ(settings.fileName, "image.jpg");
  PressInModal("ctl1", [](QWidget& dialog) {
    Control<QLineEdit>(dialog, "ctl1126")->setText("kept.jpg");
  });
  EXPECT_TRUE(ui.EditFileCapture(settings));
  EXPECT_EQ(settings.fileName, "kept.jpg");

  PressInModal("ctl1");
  ui.ShowTimedMessage("text", "Warning", 10);
}


// Items of every built-in kind on this machine.
std::size_t BuildListSize() {
  std::vector<DeviceListItem> list;
  for (const DeviceKind& kind : BuiltInDeviceKinds()) CreateCaptureDevice(BuiltInDeviceKinds(), kind.type)->Enumerate(list);
  return list.size();
}

// The "Devices" command on the desktop: the selection, then the file source's own dialogs.
class DevicesCommandTest : public CaptureDialogsTest {
 protected:
  struct Stored {
    std::uint32_t type = 99;
    std::optional<std::uint32_t> selected;
    FileImageSettings file;
    bool operator==(const Stored&) const = default;
  };
  Stored Store() {
    CSettingsKey key;
    EXPECT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    Stored stored;
    key.QueryDword("DeviceType", stored.type);
    std::uint32_t selected = 0;
    if (key.QueryDword("SelectedDevice", selected) == kSettingsOk) stored.selected = selected;
    stored.file.fileName = "unset";
    LoadFileImageSettings(stored.file);
    return stored;
  }
  void StoreDeviceType(std::uint32_t type) {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    ASSERT_EQ(key.SetDword("DeviceType", type), kSettingsOk);
  }
  const FileImageSettings& DeviceSettings() const {
    return dynamic_cast<const CFileImageDevice&>(*selector_.Device()).Settings();
  }

  CQtCaptureUi ui_;
  CDeviceSelector selector_;
};

TEST_F(DevicesCommandTest, OkOnTheDemoSourceKeepsItOpenWithItsSettings) {
  FileImageSettings demo;
  demo.fileName = env_.Files().File("demo.jpg");
  demo.deleteAfterLoad = false;
  demo.refreshType = FileRefreshType::kAtTimes;
  demo.refreshMs = 1500;
  demo.sizeX = 640;
  demo.sizeY = 480;
  StoreDeviceType(kDeviceTypeFileImage);
  ASSERT_TRUE(SaveFileImageSettings(demo));
  ASSERT_TRUE(selector_.LoadAndOpen(&ui_));
  ASSERT_TRUE(selector_.RefreshFormat(&ui_));
  CCaptureDevice* const device = selector_.Device();
  ASSERT_TRUE(selector_.IsReady());

  // The file source closes the list, after the cameras and the FTP source.
  std::uint32_t fileRow = 0;
  {
    CModalScript confirm({
        CModalScript::Press("ctl1", [&fileRow](QWidget& dialog) {
          EXPECT_EQ(dialog.windowTitle(), "Select Capture Device");
          auto* list = Control<QListWidget>(dialog, "ctl1008");
          ASSERT_GE(list->count(), 3);
          // The names' index, past the note heading a list without cameras.
          const bool note = !(list->item(0)->flags() & Qt::ItemIsEnabled);
          fileRow = static_cast<std::uint32_t>(list->count() - 1 - (note ? 1 : 0));
          EXPECT_EQ(list->item(list->count() - 1)->text(), "FILE Image Capture Version: 1.0.0");
          EXPECT_TRUE(list->item(list->count() - 1)->isSelected()) << "the source in use is pre-selected";
        }),
        CModalScript::Press("ctl1", [&demo](QWidget& dialog) {
          EXPECT_EQ(dialog.windowTitle(), "File Capture Device");
          EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1126")->text().toStdString(), demo.fileName);
          EXPECT_FALSE(Control<QCheckBox>(dialog, "ctl1172")->isChecked());
          EXPECT_TRUE(Control<QRadioButton>(dialog, "ctl1170")->isChecked());
          EXPECT_EQ(Control<QSpinBox>(dialog, "ctl1175")->value(), 1);
          EXPECT_EQ(Control<QSpinBox>(dialog, "ctl1174")->value(), 500);
        }),
        CModalScript::Press("ctl1", [](QWidget& dialog) {
          EXPECT_EQ(dialog.windowTitle(), "Image Resolution");
          EXPECT_EQ(Control<QComboBox>(dialog, "ctl1178")->currentText(), "640 x 480");
        }),
    });
    EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
    EXPECT_TRUE(confirm.Done());
  }
  EXPECT_EQ(selector_.Device(), device) << "the open device was replaced";
  EXPECT_TRUE(selector_.IsReady());
  EXPECT_EQ(DeviceSettings(), demo);
  EXPECT_EQ(selector_.GetWidth(), 640);
  const Stored afterOk = Store();
  EXPECT_EQ(afterOk, (Stored{kDeviceTypeFileImage, fileRow, demo}));

  {
    CModalScript cancel({CModalScript::Press("ctl2")});
    EXPECT_FALSE(selector_.ChooseAndSetUpDevice(&ui_));
    EXPECT_TRUE(cancel.Done());
  }
  EXPECT_EQ(selector_.Device(), device);
  EXPECT_EQ(DeviceSettings(), demo);
  EXPECT_EQ(Store(), afterOk);
}

TEST_F(DevicesCommandTest, ChoosingTheFileSourceOpensItsSettingsDialog) {
  // A station left without a device, as after a cancelled first start.
  StoreDeviceType(kDeviceTypeNone);
  {
    CModalScript warned({CModalScript::Press("ctl1", [](QWidget& dialog) {
      EXPECT_EQ(dialog.windowTitle(), "Warning");
    })});
    ASSERT_TRUE(selector_.LoadAndOpen(&ui_));
    EXPECT_TRUE(warned.Done());
  }
  ASSERT_FALSE(selector_.IsReady());

  const std::string picture = env_.Files().File("door.jpg");
  CModalScript choose({
      CModalScript::Press("ctl1", [](QWidget& dialog) {
        auto* list = Control<QListWidget>(dialog, "ctl1008");
        EXPECT_TRUE(list->selectedItems().isEmpty()) << "no device is in use";
        list->setCurrentRow(list->count() - 1);
      }),
      CModalScript::Press("ctl1", [&picture](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "File Capture Device");
        auto* name = Control<QLineEdit>(dialog, "ctl1126");
        EXPECT_EQ(name->text(), "image.jpg") << "a new source starts from its defaults";
        name->setText(QString::fromStdString(picture));
        Control<QCheckBox>(dialog, "ctl1172")->setChecked(false);
      }),
      CModalScript::Press("ctl1", [](QWidget& dialog) {
        Control<QComboBox>(dialog, "ctl1178")->setCurrentIndex(0);
      }),
  });
  EXPECT_TRUE(selector_.ChooseAndSetUpDevice(&ui_));
  EXPECT_TRUE(choose.Done());
  EXPECT_TRUE(selector_.IsReady());
  EXPECT_EQ(selector_.Type(), kDeviceTypeFileImage);
  EXPECT_EQ(selector_.GetWidth(), 160);
  EXPECT_EQ(selector_.GetHeight(), 120);
  FileImageSettings expected;
  expected.fileName = picture;
  expected.deleteAfterLoad = false;
  expected.sizeX = 160;
  expected.sizeY = 120;
  EXPECT_EQ(DeviceSettings(), expected);
  EXPECT_EQ(Store(), (Stored{kDeviceTypeFileImage, static_cast<std::uint32_t>(BuildListSize() - 1), expected}));
}

}  // namespace
}  // namespace korvan
