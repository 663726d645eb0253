// The desktop station's window driven by the main window logic: the skin comes up at its size,
// the "start" button starts and stops monitoring, the live view sits beside the window.
#include "mainwnd/qt/qt_main_view.h"

#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>

#include "alarm/archive_switches.h"
#include "alarm/archive_test_support.h"
#include "app/settings_key.h"
#include "app/settings_section.h"
#include "capture/headless_capture_ui.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "mainwnd/korvan_dlg.h"
#include "mainwnd/qt/skin_button.h"
#include "mainwnd/qt/skin_window.h"
#include "mainwnd/scripted_device.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

// Set by MakeDevice when the dialog creates its device, so the test can push frames into the very
// device the dialog runs.
test::CScriptedDevice* g_device = nullptr;
std::unique_ptr<CCaptureDevice> MakeDevice() {
  auto device = std::make_unique<test::CScriptedDevice>(64, 48);
  g_device = device.get();
  return device;
}
// Kind 77 is what the settings below save as DeviceType, so the dialog builds its device through
// MakeDevice.
constexpr DeviceKind kKinds[] = {{77, MakeDevice}};

void ClickActive(CSkinButton* button) {
  ASSERT_NE(button, nullptr);
  const CSkinButtonState& state = button->State();
  // Clicks the middle of the button's current frame, whose size is read from its state.
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(state.FrameWidth() / 2, state.FrameHeight() / 2));
}

TEST(QtMainViewTest, StartButtonStartsAndStopsMonitoringWithTheLiveViewBeside) {
  test::CPrivateTextTable texts;
  test::CTempEnvDir settings("KORVAN_SETTINGS_DIR");
  test::CTempDir station;
  std::filesystem::copy(std::filesystem::path(KORVAN_TEST_DATA_DIR).parent_path().parent_path() /
                            "resources/station/skin",
                        station.File("skin"));
  test::CScopedStation scoped(station.Path() + "/", kNoCamera);
  {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    SaveDword(key, "DeviceType", 77);
    Preferences prefs;
    // With automatic start off, monitoring begins only with the click on the start button.
    prefs.autoStart = false;
    ASSERT_TRUE(SavePreferences(prefs));
    AlarmSettings alarm;
    alarm.downcount = false;
    ASSERT_TRUE(SaveAlarmSettings(alarm));
  }

  CManualTimerHost timers;
  CHeadlessCaptureUi ui;
  CQtMainView view(nullptr, &ui);
  KorvanDlgOptions options;
  options.captureUi = &ui;
  options.countdownView = view.CountdownView();
  options.liveView = true;
  options.deviceKinds = kKinds;
  CKorvanDlg dlg(timers, view, options);
  view.Attach(dlg);
  ASSERT_TRUE(dlg.Initialise());
  EXPECT_TRUE(view.Window().isVisible());
  EXPECT_EQ(view.Window().size(), QSize(244, 404)) << "the client area is the background";
  EXPECT_EQ(view.Window().Button(kButtonStart)->pos(), QPoint(13, 17));

  ClickActive(view.Window().Button(kButtonStart));
  ASSERT_TRUE(dlg.Running());
  EXPECT_TRUE(view.Window().Button(kButtonStart)->State().Alternate()) << "shows Stop";
  // Three uniform frames are pushed, then the test waits up to 20 s for the pipeline to process
  // one. Advancing the manual timers by kFramesPollMs then lets the dialog poll and become armed.
  for (int i = 0; i < 3; ++i) g_device->PushUniform(80);
  ASSERT_TRUE(dlg.Pipeline().Proc().WaitProcessed(1, 20s));
  timers.Advance(kFramesPollMs);
  EXPECT_TRUE(dlg.Armed());

  ClickActive(view.Window().Button(kButtonLive));
  EXPECT_TRUE(dlg.LiveShown());
  g_device->RunFree();
  ClickActive(view.Window().Button(kButtonStart));
  EXPECT_FALSE(dlg.Running());
  // Stopping monitoring also hides the live view that was shown.
  EXPECT_FALSE(dlg.LiveShown());
  EXPECT_FALSE(view.Window().Button(kButtonStart)->State().Alternate());

  dlg.Close();
  view.Detach();
}

}  // namespace
}  // namespace korvan
