// The desktop station's window driven by the main window logic: the skin comes up at its size,
// the "start" button starts and stops monitoring, the live view sits beside the window, the
// countdown comes back from the tray with the window, and "Devices" leaves a working source be.
#include "station/qt/qt_main_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "archive/archive_switches.h"
#include "archive/archive_test_support.h"
#include "capture/capture_test_env.h"
#include "capture/device_kinds.h"
#include "capture/file_image_device.h"
#include "capture/headless_capture_ui.h"
#include "capture/qt/qt_capture_ui.h"
#include "common/modal_script.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/screenshot.h"
#include "common/temp_dir.h"
#include "detect/dialogs/countdown_window.h"
#include "platform/manual_timer_host.h"
#include "settings/settings_key.h"
#include "settings/settings_section.h"
#include "station/qt/skin_button.h"
#include "station/qt/skin_window.h"
#include "station/qt/tray_icon.h"
#include "station/scripted_device.h"
#include "station/station_controller.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

test::CScriptedDevice* g_device = nullptr;
std::unique_ptr<CCaptureDevice> MakeDevice() {
  auto device = std::make_unique<test::CScriptedDevice>(64, 48);
  g_device = device.get();
  return device;
}
constexpr DeviceKind kKinds[] = {{77, MakeDevice}};

void ClickActive(CSkinButton* button) {
  ASSERT_NE(button, nullptr);
  const CSkinButtonState& state = button->State();
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(state.FrameWidth() / 2, state.FrameHeight() / 2));
}

// Rests the pointer on the button as a person would and returns the tool tip that comes up ("" for
// none); the window with the tip over it is kept as `shot`.
QString RestPointerOn(CSkinButton* button, const char* shot) {
  const CSkinButtonState& state = button->State();
  const QPoint at(state.FrameWidth() / 2, state.FrameHeight() / 2);
  QTest::mouseMove(button, at);
  QHelpEvent rest(QEvent::ToolTip, at, button->mapToGlobal(at));
  QApplication::sendEvent(button, &rest);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* tip = qobject_cast<QLabel*>(top);
    if (tip == nullptr || !top->inherits("QTipLabel") || !tip->isVisible()) continue;
    QWidget* window = button->window();
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    painter.drawPixmap(window->mapFromGlobal(tip->mapToGlobal(QPoint(0, 0))), tip->grab());
    painter.end();
    test::KeepScreenshot(picture, shot);
    return tip->text();
  }
  return {};
}

// A station directory with the program's skin and a private settings store and text table.
class QtMainViewTest : public ::testing::Test {
 protected:
  QtMainViewTest() {
    std::filesystem::copy(std::filesystem::path(KORVAN_TEST_DATA_DIR).parent_path().parent_path() /
                              "resources/station/skin",
                          station_.File("skin"));
  }

  // Stores the device kind and the alarm settings, the countdown with `downTime` s or none.
  static void StoreStation(std::uint32_t deviceType, std::optional<std::uint32_t> downTime) {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    SaveDword(key, "DeviceType", static_cast<int>(deviceType));
    Preferences prefs;
    prefs.autoStart = false;
    ASSERT_TRUE(SavePreferences(prefs));
    AlarmSettings alarm;
    alarm.downcount = downTime.has_value();
    alarm.downTime = downTime.value_or(alarm.downTime);
    ASSERT_TRUE(SaveAlarmSettings(alarm));
  }

  // Starts monitoring with the Start button and waits until the first picture was processed.
  void StartWithFirstPicture(CQtMainView& view, CStationController& dlg, const std::function<void()>& feed) {
    ClickActive(view.Window().Button(kButtonStart));
    ASSERT_TRUE(dlg.Running());
    if (feed) feed();
    ASSERT_TRUE(dlg.Pipeline().Proc().WaitProcessed(1, 20s));
    timers_.RunPosted();
  }

  test::CPrivateTextTable texts_;
  test::CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  test::CTempDir station_;
  test::CScopedStation scoped_{station_.Path() + "/", kNoCamera};
  CManualTimerHost timers_;
};

TEST_F(QtMainViewTest, StartButtonStartsAndStopsMonitoringWithTheLiveViewBeside) {
  StoreStation(77, std::nullopt);
  CHeadlessCaptureUi ui;
  CQtMainView view(nullptr, &ui);
  StationControllerOptions options;
  options.captureUi = &ui;
  options.countdownView = view.CountdownView();
  options.liveView = true;
  options.deviceKinds = kKinds;
  CStationController dlg(timers_, view, options);
  view.Attach(dlg);
  ASSERT_TRUE(dlg.Initialise());
  EXPECT_TRUE(view.Window().isVisible());
  EXPECT_EQ(view.Window().size(), QSize(244, 404)) << "the client area is the background";
  EXPECT_EQ(view.Window().Button(kButtonStart)->pos(), QPoint(13, 17));

  StartWithFirstPicture(view, dlg, [] {
    for (int i = 0; i < 3; ++i) g_device->PushUniform(80);
  });
  EXPECT_TRUE(view.Window().Button(kButtonStart)->State().Alternate()) << "shows Stop";
  EXPECT_TRUE(dlg.Armed());

  // The setup buttons wait for the stop, and say so.
  CSkinButton* preferences = view.Window().Button(kButtonPreferences);
  EXPECT_TRUE(preferences->State().Inactive());
  EXPECT_EQ(RestPointerOn(preferences, "main_window_setup_tip"), "Preferences\nStop monitoring first");

  ClickActive(view.Window().Button(kButtonLive));
  EXPECT_TRUE(dlg.LiveShown());
  g_device->RunFree();
  ClickActive(view.Window().Button(kButtonStart));
  EXPECT_FALSE(dlg.Running());
  EXPECT_FALSE(dlg.LiveShown());
  EXPECT_FALSE(view.Window().Button(kButtonStart)->State().Alternate());
  EXPECT_EQ(RestPointerOn(preferences, "main_window_stopped_tip"), "Preferences");

  // The next run brings the live view back beside the window, as it was at the stop.
  ClickActive(view.Window().Button(kButtonStart));
  ASSERT_TRUE(dlg.Running());
  EXPECT_TRUE(dlg.LiveShown());
  QWidget* live = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == "dlg129") live = top;
  }
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->isVisible());
  ClickActive(view.Window().Button(kButtonStart));
  EXPECT_FALSE(live->isVisible());

  dlg.Close();
  view.Detach();
}

// Chooses the entry `text` of the log menu once it has popped up.
void ChooseFromLogMenu(const QString& text) {
  QTimer::singleShot(0, [text] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "menu215");
    for (QAction* action : menu->actions()) {
      if (action->text() == text) menu->setActiveAction(action);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
}

TEST_F(QtMainViewTest, LogImagesOpensTheArchiveFolderOrSaysWhyItCannot) {
  StoreStation(77, std::nullopt);
  Preferences prefs;
  prefs.autoStart = false;
  prefs.webServer = false;  // no published archive page: the folder itself
  ASSERT_TRUE(SavePreferences(prefs));
  const std::string opener = station_.File("bin");
  std::filesystem::create_directories(opener);
  std::ofstream(opener + "/xdg-open") << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opener << "/given'\nexit 0\n";
  std::filesystem::permissions(opener + "/xdg-open", std::filesystem::perms::owner_all);
  test::CScopedEnv path("PATH", opener + ":/usr/bin:/bin");
  test::CRecordingPresenter presenter;

  CHeadlessCaptureUi ui;
  CQtMainView view(nullptr, &ui);
  StationControllerOptions options;
  options.captureUi = &ui;
  options.countdownView = view.CountdownView();
  options.deviceKinds = kKinds;
  CStationController dlg(timers_, view, options);
  view.Attach(dlg);
  ASSERT_TRUE(dlg.Initialise());
  const std::string folder = dlg.JpgArchive().dir;
  std::filesystem::remove_all(folder);

  ChooseFromLogMenu(QStringLiteral("&Images"));
  ClickActive(view.Window().Button(kButtonLogs));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0], "There are no archived pictures yet. Their folder will be:\n" + folder);

  std::filesystem::create_directories(folder);
  ChooseFromLogMenu(QStringLiteral("&Images"));
  ClickActive(view.Window().Button(kButtonLogs));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return std::filesystem::exists(opener + "/given") && std::filesystem::file_size(opener + "/given") > 0; },
      10000));
  std::ifstream given(opener + "/given");
  const std::string opened(std::istreambuf_iterator<char>(given), {});
  EXPECT_TRUE(std::filesystem::equivalent(opened, folder)) << opened;
  EXPECT_EQ(presenter.shown.size(), 1u) << "opened: nothing to say";

  dlg.Close();
  view.Detach();
}

TEST_F(QtMainViewTest, ShowFromTheTrayBringsBackARunningCountdown) {
  StoreStation(77, 30);
  {
    // The notice before hiding into the tray was turned off.
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, {}), kSettingsOk);
    key.SetDword("DontShowMinMsg", 1);
  }
  CHeadlessCaptureUi ui;
  CQtMainView view(nullptr, &ui, [] { return true; });
  StationControllerOptions options;
  options.captureUi = &ui;
  options.countdownView = view.CountdownView();
  options.deviceKinds = kKinds;
  CStationController dlg(timers_, view, options);
  view.Attach(dlg);
  ASSERT_TRUE(dlg.Initialise());
  auto* countdown = dynamic_cast<CCountdownWindow*>(view.CountdownView());
  ASSERT_NE(countdown, nullptr);
  auto showFromTray = [&view] {
    ASSERT_NE(view.Tray(), nullptr);
    view.Tray()->Trigger(CTrayIcon::kCmdShow);
    EXPECT_FALSE(view.InTray());
    EXPECT_TRUE(view.Window().isVisible());
  };

  StartWithFirstPicture(view, dlg, [] {
    for (int i = 0; i < 3; ++i) g_device->PushUniform(80);
  });
  ASSERT_TRUE(countdown->isVisible()) << "the countdown begins in sight";
  view.GoToTray();
  ASSERT_TRUE(view.InTray());
  EXPECT_FALSE(view.Window().isVisible());
  EXPECT_FALSE(countdown->isVisible());
  timers_.Advance(5000);
  showFromTray();
  EXPECT_TRUE(countdown->isVisible()) << "the countdown still runs";

  // A countdown that ended in the tray stays away.
  view.GoToTray();
  timers_.Advance(30000);
  ASSERT_TRUE(dlg.Armed());
  showFromTray();
  EXPECT_FALSE(countdown->isVisible());

  // A countdown that began in the tray, motion detection switched off and on again there.
  view.GoToTray();
  dlg.OnCommand(kButtonMotion);
  dlg.OnCommand(kButtonMotion);
  ASSERT_FALSE(dlg.Armed());
  EXPECT_FALSE(countdown->isVisible());
  showFromTray();
  EXPECT_TRUE(countdown->isVisible());

  g_device->RunFree();
  ClickActive(view.Window().Button(kButtonStart));
  EXPECT_FALSE(countdown->isVisible());
  dlg.Close();
  view.Detach();
}

TEST_F(QtMainViewTest, DevicesWithOkKeepsTheDemoSourceRunning) {
  StoreStation(kDeviceTypeFileImage, std::nullopt);
  FileImageSettings demo;
  demo.fileName = station_.File("demo.jpg");
  demo.deleteAfterLoad = false;
  demo.sizeX = 160;
  demo.sizeY = 120;
  ASSERT_TRUE(SaveFileImageSettings(demo));
  ASSERT_TRUE(test::ReplaceTestPicture(demo.fileName, 160, 120, test::Solid({90, 90, 90})));

  CQtCaptureUi ui;
  CQtMainView view(nullptr, &ui);
  StationControllerOptions options;
  options.captureUi = &ui;
  options.countdownView = view.CountdownView();
  CStationController dlg(timers_, view, options);
  view.Attach(dlg);
  ASSERT_TRUE(dlg.Initialise());
  CCaptureDevice* const device = dlg.Devices().Device();
  ASSERT_TRUE(dlg.Devices().IsReady());

  // "Devices", and in it "Camera" confirming the source in use. The selection opens from the
  // event loop, so that the script (which does not run inside its own step) can answer it.
  test::CModalScript confirm({
      [](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Devices");
        QTimer::singleShot(0, &dialog, [&dialog] {
          dialog.findChild<QPushButton*>("ctl1093")->click();
          dialog.findChild<QPushButton*>("ctl1")->click();
        });
      },
      test::CModalScript::Press("ctl1", [](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Capture Device");
      }),
  });
  ClickActive(view.Window().Button(kButtonDevices));
  EXPECT_TRUE(confirm.Done());
  EXPECT_EQ(dlg.Devices().Device(), device);
  EXPECT_EQ(dynamic_cast<CFileImageDevice&>(*device).Settings(), demo);
  FileImageSettings stored;
  ASSERT_TRUE(LoadFileImageSettings(stored));
  EXPECT_EQ(stored, demo);
  ASSERT_FALSE(view.Window().Button(kButtonStart)->State().Inactive());

  StartWithFirstPicture(view, dlg, {});
  EXPECT_TRUE(dlg.Armed());
  ClickActive(view.Window().Button(kButtonStart));
  EXPECT_FALSE(dlg.Running());
  dlg.Close();
  view.Detach();
}

}  // namespace
}  // namespace korvan
