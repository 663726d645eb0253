// The station's web side as the main window drives it: the web server follows its switch and
// the "View main page" button follows the server, and remote commands wait for the main thread.
#include "station/web_station.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/archive_test_support.h"
#include "capture/headless_capture_ui.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "platform/manual_timer_host.h"
#include "settings/settings_section.h"
#include "station/recording_main_view.h"
#include "station/scripted_device.h"
#include "station/station_controller.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr int kScriptedType = 99;

std::unique_ptr<CCaptureDevice> MakeDevice() { return std::make_unique<test::CScriptedDevice>(64, 48); }
constexpr DeviceKind kKinds[] = {{kScriptedType, MakeDevice}};

// A station controller on the scripted camera with the settings the test has stored, driven by
// the manual clock and showing itself on a recording view.
struct StationOnScriptedCamera {
  StationControllerOptions Options() {
    StationControllerOptions options;
    options.captureUi = &ui;
    options.bus = &bus;
    options.deviceKinds = kKinds;
    return options;
  }

  CManualTimerHost timers;
  test::CRecordingMainView view;
  CHeadlessCaptureUi ui;
  CMessageBus bus;
  CStationController controller{timers, view, Options()};
};

TEST(WebPort, NeedsPrivilegeOnlyBelowTheSystemsFirstFreePortForOrdinaryUsers) {
  struct Case {
    std::uint32_t port, firstUnprivileged;
    bool privileged, expected;
  };
  for (const Case& c : {Case{80, 1024, false, true}, Case{1023, 1024, false, true}, Case{1024, 1024, false, false},
                        Case{8080, 1024, false, false}, Case{80, 1024, true, false}, Case{80, 0, false, false},
                        Case{0, 1024, false, false}}) {
    EXPECT_EQ(PortNeedsPrivilege(c.port, c.firstUnprivileged, c.privileged), c.expected) << c.port;
  }
}

TEST(WebStation, ServerAndMainPageFollowTheSwitchAndRemoteStopWaitsForTheMainThread) {
  test::CPrivateTextTable texts;
  test::CTempEnvDir settings("KORVAN_SETTINGS_DIR");
  test::CTempDir station;
  test::CScopedStation scoped(station.Path() + "/", kNoCamera);
  std::filesystem::create_directories(station.File("web"));
  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
  SaveDword(key, "DeviceType", kScriptedType);
  Preferences prefs;
  prefs.autoStart = false;
  ASSERT_TRUE(SavePreferences(prefs));
  WebServerSettings web;
  web.port = 0;  // any free port
  web.bindAddress = "127.0.0.1";
  ASSERT_TRUE(SaveWebServerSettings(web));

  StationOnScriptedCamera running;
  CManualTimerHost& timers = running.timers;
  test::CRecordingMainView& view = running.view;
  CStationController& dlg = running.controller;
  ASSERT_TRUE(dlg.Initialise());
  CWebStation& webStation = dlg.WebStation();
  ASSERT_TRUE(webStation.ServerRunning());
  EXPECT_FALSE(view.inactive[kButtonMainPage]);
  EXPECT_TRUE(timers.HasTimer(kAccessLogTimer));
  EXPECT_TRUE(timers.HasTimer(kLoginPurgeTimer));
  dlg.OnCommand(kButtonMainPage);
  ASSERT_EQ(view.openedPages.size(), 1u);
  EXPECT_EQ(view.openedPages[0],
            "http://127.0.0.1:" + std::to_string(webStation.ServerPort()) + "/index.html");
  // "Logs" → "Images" opens the published JPG archive page, or the directory when there is none.
  EXPECT_EQ(webStation.ImagesPageUrl(),
            "http://127.0.0.1:" + std::to_string(webStation.ServerPort()) + "/archivedjpgs.html");
  web.pubArchived = false;
  ASSERT_TRUE(SaveWebServerSettings(web));
  dlg.ReloadWebSettings();
  EXPECT_EQ(webStation.ImagesPageUrl(), "");
  web.pubArchived = true;
  ASSERT_TRUE(SaveWebServerSettings(web));
  dlg.ReloadWebSettings();

  // The command is only queued on the connection's thread; the main thread stops the server.
  webStation.Run(RemoteCommand::kStopWebServer);
  EXPECT_TRUE(webStation.ServerRunning());
  timers.RunPosted();
  EXPECT_FALSE(webStation.ServerRunning());
  EXPECT_TRUE(view.inactive[kButtonMainPage]);
  EXPECT_FALSE(dlg.Prefs().webServer);
  dlg.OnCommand(kButtonMainPage);
  EXPECT_EQ(view.openedPages.size(), 1u);  // nothing to open
  EXPECT_EQ(webStation.ImagesPageUrl(), "");

  // Preferences OK with the box ticked again starts it anew.
  const Preferences before = dlg.Prefs();
  dlg.Prefs().webServer = true;
  webStation.AfterPreferences(before, PreferencesOutcome{true, false, false});
  EXPECT_TRUE(webStation.ServerRunning());
  EXPECT_FALSE(view.inactive[kButtonMainPage]);

  dlg.Close();
  EXPECT_FALSE(webStation.ServerRunning());
  EXPECT_FALSE(timers.HasTimer(kAccessLogTimer));
}

// True when a connection to `port` of `address` (one of 127/8) is taken.
bool Reachable(const char* address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  ::inet_pton(AF_INET, address, &to.sin_addr);
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  ::close(fd);
  return connected;
}

TEST(WebStation, ThePollingServerKeepsToTheBindAddress) {
  test::CPrivateTextTable texts;
  test::CTempEnvDir settings("KORVAN_SETTINGS_DIR");
  test::CTempDir station;
  test::CScopedStation scoped(station.Path() + "/", kNoCamera);
  std::filesystem::create_directories(station.File("web"));
  Preferences prefs;
  prefs.autoStart = false;
  prefs.polling = true;
  prefs.pollingPort = 0;
  ASSERT_TRUE(SavePreferences(prefs));
  WebServerSettings web;
  web.port = 0;
  web.bindAddress = "127.0.0.1";
  ASSERT_TRUE(SaveWebServerSettings(web));

  StationOnScriptedCamera running;
  CStationController& dlg = running.controller;
  ASSERT_TRUE(dlg.Initialise());
  CWebStation& webStation = dlg.WebStation();
  std::uint16_t port = webStation.PollingPort();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(Reachable("127.0.0.1", port));
  EXPECT_FALSE(Reachable("127.0.0.2", port));

  // New HTTP settings that listen everywhere take the polling server along.
  web.bindAddress.clear();
  ASSERT_TRUE(SaveWebServerSettings(web));
  dlg.ReloadWebSettings();
  webStation.AfterPreferences(dlg.Prefs(), PreferencesOutcome{false, true, false});
  port = webStation.PollingPort();
  ASSERT_NE(port, 0);
  EXPECT_TRUE(Reachable("127.0.0.2", port));
  dlg.Close();
}

}  // namespace
}  // namespace korvan
