// "Devices" on the offscreen platform: every button opens its dialog (answered by a script) and
// takes effect, the figures show what the archives hold, and "Empty" JPG deletes only on "Yes".
#include "archive/dialogs/devices_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "archive/archive_test_support.h"
#include "archive/event_list.h"
#include "capture/capture_test_env.h"
#include "capture/device_selector.h"
#include "capture/file_image_device.h"
#include "capture/qt/qt_capture_ui.h"
#include "common/dialog_controls.h"
#include "common/modal_script.h"
#include "common/recording_presenter.h"
#include "image/image_settings.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::CModalScript;
using test::Control;

// Fixture that sets up a capture device backed by a still picture and a temporary station. The
// dialog then has a real source, a JPG archive directory, a web root and an event list to measure
// and change.
class DevicesDialogTest : public ::testing::Test {
 protected:
  // Capture settings are written before LoadAndOpen because the selector reads them to pick and
  // open the file image device. The picture must exist at the stored path, 160 by 120 to match the
  // stored size, for the device to have something to load.
  void SetUp() override {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    ASSERT_EQ(key.SetDword("DeviceType", kDeviceTypeFileImage), kSettingsOk);
    FileImageSettings demo;
    demo.fileName = env_.Files().File("demo.jpg");
    demo.deleteAfterLoad = false;
    demo.sizeX = 160;
    demo.sizeY = 120;
    ASSERT_TRUE(SaveFileImageSettings(demo));
    ASSERT_TRUE(test::ReplaceTestPicture(demo.fileName, 160, 120, test::Solid({90, 90, 90})));
    ASSERT_TRUE(selector_.LoadAndOpen(&ui_));
    ASSERT_TRUE(selector_.IsReady());
    // jpg_.dir stays unset until here, and Make and the Empty test build paths from it. The web
    // root is created up front so the dialog's figures have a directory to read even when nothing
    // is in it.
    jpg_.dir = station_.File("jpg/");
    fs::create_directories(WebRoot());
  }

  std::string WebRoot() const { return station_.File("web/"); }
  std::string VideoDir() const { return station_.File("avi/"); }
  // Hands the dialog the same selector, UI, JPG settings and event list the fixture holds, so the
  // tests can check the dialog's effects on these very objects.
  DevicesDialogParts Parts() { return {selector_, &ui_, jpg_, events_, VideoDir()}; }
  // Writes a file of exactly `bytes` 'x' characters, creating any missing parent directories
  // first, so each figure has a known size to sum.
  void Make(const std::string& path, std::size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(test::WriteTextFile(path, std::string(bytes, 'x')));
  }
  static QString Figure(const CDevicesDialog& dialog, int id) { return Control<QLineEdit>(dialog, id)->text(); }
  // Fails the test instead of clicking a disabled button, because click does nothing on a disabled
  // button and the hook counts would then mislead.
  static void Click(const CDevicesDialog& dialog, int id) {
    QPushButton* button = Control<QPushButton>(dialog, id);
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
  }

  // Member order matters: station_ is built before scoped_ and events_, and both take its paths in
  // their initializers.
  test::CCaptureTestEnv env_;
  test::CTempDir station_;
  test::CScopedStation scoped_{station_.Path() + "/", kNoCamera};
  CQtCaptureUi ui_;
  CDeviceSelector selector_;
  JpgArchiveSettings jpg_;
  CEventList events_{station_.File("web/"), kNoCamera};
};

TEST_F(DevicesDialogTest, ShowsTheSwitchesFiguresAndWhatCanBeDone) {
  Make(WebRoot() + "event_1.jpg", 3072);
  Make(WebRoot() + "index.html", 9000);
  Make(VideoDir() + "kv_avi1.avi", 2048);
  Make(jpg_.dir + "20261214_100000/a.jpg", 4096);
  ArchiveSwitches switches;
  switches.jpgEnable = true;
  switches.remoteEnable = true;
  CDevicesDialog dialog(Parts(), switches);
  EXPECT_EQ(dialog.windowTitle(), "Devices");
  EXPECT_EQ(dialog.property("helpTopic").toInt(), 630);
  EXPECT_FALSE(Control<QCheckBox>(dialog, 1099)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, 1101)->isChecked());
  EXPECT_TRUE(Control<QCheckBox>(dialog, 1129)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(dialog, 1129)->isEnabled()) << "no remote archive yet";
  EXPECT_FALSE(Control<QPushButton>(dialog, 1104)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dialog, 1100)->isEnabled()) << "no video log to configure";
  EXPECT_FALSE(Control<QPushButton>(dialog, 1097)->isEnabled()) << "no video log to empty";
  EXPECT_TRUE(Control<QPushButton>(dialog, 1094)->isEnabled()) << "the file source has a format dialog";
  EXPECT_TRUE(Control<QPushButton>(dialog, 1095)->isEnabled()) << "and a source dialog";
  // Figures count units of 1024 bytes. The 3072-byte event picture gives 3; index.html's 9000
  // bytes are left out, or the figure would be larger. The 2048 bytes of video give 2, and the
  // 4096-byte archived picture gives 4.
  EXPECT_EQ(Figure(dialog, 1018), "3");
  EXPECT_EQ(Figure(dialog, 1064), "2");
  EXPECT_EQ(Figure(dialog, 1065), "4");
  for (int id : {1066, 1021, 1023}) EXPECT_GT(Figure(dialog, id).toULongLong(), 0u) << id;
  EXPECT_EQ(Control<QSpinBox>(dialog, CDevicesDialog::kKeepFreeId)->value(), 5);

  // A look at the whole dialog, kept beside the test's files for a person to see.
  dialog.show();
  // grab renders the shown dialog on the offscreen platform. A width above 300 only checks that a
  // laid-out dialog was drawn, not what it shows.
  const QImage shot = dialog.grab().toImage();
  EXPECT_GT(shot.width(), 300);
  shot.save(QString::fromStdString(env_.Files().File("devices.png")));
  // A second copy goes to KORVAN_SCREENSHOT_DIR only when that variable is set.
  if (const char* keep = std::getenv("KORVAN_SCREENSHOT_DIR")) {
    shot.save(QString::fromLatin1(keep) + QStringLiteral("/devices_dialog.png"));
  }
}

TEST_F(DevicesDialogTest, EveryButtonOpensItsDialogAndTakesEffect) {
  int frameSizes = 0;
  int videoConfigured = 0;
  int videoEmptied = 0;
  int imageChanged = 0;
  // Each hook counts its calls, so every button's effect outside the dialog can be checked as
  // exactly one call.
  DevicesDialogHooks hooks;
  hooks.applyFrameSize = [&] { ++frameSizes; };
  hooks.configureVideoLog = [&] { ++videoConfigured; };
  hooks.emptyVideoLog = [&] { ++videoEmptied; };
  hooks.imageSettingsChanged = [&] { ++imageChanged; };
  // One listed event, two event pictures and noimage.gif give Empty something to delete and
  // something it must keep. The list file has to exist for the later check that Empty removed it.
  events_.AddEvent(160, 120, MakeLocalDateTime({2026, 12, 14}, 10, 0));
  Make(WebRoot() + "event_1.jpg", 3072);
  Make(WebRoot() + "event_1_2.jpg", 3072);
  Make(WebRoot() + "noimage.gif", 100);
  ASSERT_TRUE(fs::exists(events_.Path()));
  const std::string newJpgDir = station_.File("pictures/");

  ArchiveSwitches switches;
  CDevicesDialog dialog(Parts(), switches, hooks);
  {
    // The script answers modal dialogs in the order they open, so its five entries must line up
    // with the clicks below. 1093, 1094, 1095, 1102 and 1162 open device selection, resolution,
    // file source, JPG archive and image settings in turn, and ctl1 closes each with OK.
    CModalScript script({
        CModalScript::Press("ctl1", [](QWidget& d) { EXPECT_EQ(d.windowTitle(), "Select Capture Device"); }),
        CModalScript::Press("ctl1", [](QWidget& d) {
          EXPECT_EQ(d.windowTitle(), "Image Resolution");
          // Choosing index 5 of the resolution list is what leads to the width of 640 checked
          // after the script.
          Control<QComboBox>(d, "ctl1178")->setCurrentIndex(5);
        }),
        CModalScript::Press("ctl1", [](QWidget& d) { EXPECT_EQ(d.windowTitle(), "File Capture Device"); }),
        CModalScript::Press("ctl1", [&](QWidget& d) {
          EXPECT_EQ(d.windowTitle(), "JPG Archive");
          Control<QLineEdit>(d, "ctl1025")->setText(QString::fromStdString(newJpgDir));
        }),
        CModalScript::Press("ctl1", [](QWidget& d) {
          EXPECT_EQ(d.windowTitle(), "Image Settings");
          Control<QCheckBox>(d, "ctl1080")->setChecked(true);
        }),
    });
    for (int id : {1093, 1094, 1095, 1102, 1162}) Click(dialog, id);
    // Done confirms that every scripted dialog opened; a button that opened nothing would leave an
    // entry unused.
    EXPECT_TRUE(script.Done());
  }
  // 640 shows the resolution choice reached the open device, and frameSizes counts the one
  // applyFrameSize call that follows it.
  EXPECT_EQ(selector_.GetWidth(), 640);
  EXPECT_EQ(frameSizes, 1);
  // The new directory lands both in the fixture's jpg_ and in storage, so a later load sees it
  // too.
  EXPECT_EQ(jpg_.dir, newJpgDir);
  JpgArchiveSettings storedJpg;
  ASSERT_TRUE(LoadJpgArchiveSettings(storedJpg));
  EXPECT_EQ(storedJpg.dir, newJpgDir);
  ImageSettings image;
  ASSERT_TRUE(LoadImageSettings(image));
  EXPECT_TRUE(image.stampEnable);
  EXPECT_EQ(imageChanged, 1);

  // With the configureVideoLog and emptyVideoLog hooks supplied, 1100 and 1097 are enabled, unlike
  // in the first test, which passed no hooks. Each click calls its hook once.
  Click(dialog, 1100);
  Click(dialog, 1097);
  EXPECT_EQ(videoConfigured, 1);
  EXPECT_EQ(videoEmptied, 1);

  // 6 comes from the two 3072-byte event pictures, 6144 bytes in units of 1024.
  EXPECT_EQ(Figure(dialog, 1018), "6");
  // Empty removes the event pictures and the event list file and clears the in-memory list, but
  // noimage.gif stays.
  Click(dialog, 1096);
  EXPECT_EQ(Figure(dialog, 1018), "0");
  EXPECT_FALSE(fs::exists(WebRoot() + "event_1.jpg"));
  EXPECT_FALSE(fs::exists(WebRoot() + "event_1_2.jpg"));
  EXPECT_TRUE(fs::exists(WebRoot() + "noimage.gif"));
  EXPECT_FALSE(fs::exists(events_.Path()));
  EXPECT_EQ(events_.Newest(), nullptr);

  // 1099 and 1101 both come back on, as aviEnable and jpgEnable. remoteEnable stays false because
  // it started false and nothing here turns it on.
  Control<QCheckBox>(dialog, 1099)->setChecked(true);
  Control<QCheckBox>(dialog, 1101)->setChecked(true);
  Control<QSpinBox>(dialog, CDevicesDialog::kKeepFreeId)->setValue(12);
  // Pressing button 1 stores the switches and the keep-free percentage, which LoadArchiveSwitches
  // then reads back.
  Click(dialog, 1);
  ArchiveSwitches stored;
  ASSERT_TRUE(LoadArchiveSwitches(stored));
  EXPECT_TRUE(stored.aviEnable);
  EXPECT_TRUE(stored.jpgEnable);
  EXPECT_FALSE(stored.remoteEnable);
  EXPECT_EQ(stored.keepFreePercent, 12u);
}

TEST_F(DevicesDialogTest, CancelKeepsTheStoredSwitches) {
  ArchiveSwitches switches;
  switches.jpgEnable = true;
  // Saving first gives LoadArchiveSwitches a known value to compare against after Cancel.
  ASSERT_TRUE(SaveArchiveSwitches(switches));
  // ctl2 is Cancel. Unchecking 1101 before pressing it proves that an edit made before Cancel
  // reaches neither the caller's switches nor storage.
  CModalScript script({CModalScript::Press("ctl2", [](QWidget& d) {
    Control<QCheckBox>(d, 1101)->setChecked(false);
  })});
  // Run returns false on Cancel; the empty braces pass no hooks.
  EXPECT_FALSE(CDevicesDialog::Run(Parts(), switches, {}, nullptr));
  EXPECT_TRUE(script.Done());
  EXPECT_TRUE(switches.jpgEnable);
  ArchiveSwitches stored;
  ASSERT_TRUE(LoadArchiveSwitches(stored));
  EXPECT_TRUE(stored.jpgEnable);
}

TEST_F(DevicesDialogTest, EmptyJpgDeletesOnlyOnYesAndNeverBeyondTheArchive) {
  // The outside directory can be reached from the archive only through the symlink made below,
  // which Empty must not follow.
  test::CTempDir outside;
  Make(jpg_.dir + "20261214_100000/a.jpg", 10);
  // loose.jpg sits at the archive's top level rather than in a dated folder, and it must survive
  // too.
  Make(jpg_.dir + "loose.jpg", 10);
  Make(outside.File("20261214_110000/b.jpg"), 10);
  fs::create_symlink(outside.File("20261214_110000"), jpg_.dir + "20261214_110000");
  CDevicesDialog dialog(Parts(), ArchiveSwitches{});
  {
    // Each presenter records the message boxes asked while it lives and answers them with the
    // given button id. Both No and a box closed some other way must leave every file in place.
    test::CRecordingPresenter no(kIdNo);
    Click(dialog, 1098);
    ASSERT_EQ(no.shown.size(), 1u);
    // The prompt names the archive directory followed by *.* and asks with Yes/No buttons and a
    // question icon.
    EXPECT_EQ(no.shown[0], "Are you sure you want to delete " + jpg_.dir + "*.*?");
    EXPECT_EQ(no.lastStyle, static_cast<unsigned>(kMbYesNo | kMbIconQuestion));
    EXPECT_TRUE(fs::exists(jpg_.dir + "20261214_100000/a.jpg"));
  }
  {
    test::CRecordingPresenter closed(kIdCancel);  // the box closed some other way
    Click(dialog, 1098);
    EXPECT_TRUE(fs::exists(jpg_.dir + "20261214_100000/a.jpg"));
  }
  test::CRecordingPresenter yes(kIdYes);
  Click(dialog, 1098);
  // On Yes the dated folder goes, while the loose file and the symlink's target with its picture
  // stay. The archive figure then drops to 0.
  EXPECT_FALSE(fs::exists(jpg_.dir + "20261214_100000"));
  EXPECT_TRUE(fs::exists(jpg_.dir + "loose.jpg"));
  EXPECT_TRUE(fs::exists(outside.File("20261214_110000/b.jpg")));
  EXPECT_EQ(Figure(dialog, 1065), "0");
}

}  // namespace
}  // namespace korvan
