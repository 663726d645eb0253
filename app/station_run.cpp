#include "app/station_run.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "support/korvan_app.h"
#include "app/replay_command.h"
#include "settings/settings_document.h"
#include "settings/settings_transfer.h"
#include "app/station_startup.h"
#include "app/station_steps.h"
#include "capture/headless_capture_ui.h"
#include "station/headless_main_view.h"
#include "station/station_controller.h"
#include "platform/headless_loop.h"

namespace korvan {
namespace {

// The application key a camera option names, without starting a station.
std::string AppTitleFor(const CliArguments& args) {
  if (!args.camera) return kBaseAppTitle;
  return ResolveCameraSuffix(std::string(kBaseAppTitle) + " #CAM", *args.camera);
}

}  // namespace

void AnnounceRunningStation() {
  std::fprintf(stderr, "korvan: station \"%s\" running in %s (SIGINT or SIGTERM stops it)\n",
               App().appTitle.c_str(), App().appDir.c_str());
}

void AnnounceWebServers(CStationController& station) {
  CWebStation& web = station.WebStation();
  if (web.ServerRunning()) {
    std::fprintf(stderr, "korvan: web server on port %u: %s\n", static_cast<unsigned>(web.ServerPort()),
                 web.MainPageUrl().c_str());
    // A station started in a directory of its own has no pages until the shipped ones are there.
    const WebServerSettings& settings = station.Web();
    std::error_code error;
    if (!std::filesystem::is_regular_file(settings.webRoot + settings.defaultDocument, error)) {
      std::fprintf(stderr,
                   "korvan: no start page %s%s: the web server serves the live picture and stream only "
                   "(the shipped web pages belong in %s)\n",
                   settings.webRoot.c_str(), settings.defaultDocument.c_str(), settings.webRoot.c_str());
    }
  }
  if (web.PollingPort() != 0) {
    std::fprintf(stderr, "korvan: polling server on port %u\n", static_cast<unsigned>(web.PollingPort()));
  }
}

int ReportRefusal(const std::string& reason) {
  std::fprintf(stderr, "korvan: %s\n", reason.c_str());
  return kExitRefused;
}

int RunHeadlessStation(const CliArguments& args) {
  CStationProcess process;
  StartupOptions options;
  options.camera = args.camera;
  if (process.Start(options) != StartupOutcome::Ready) {
    const std::string reason = process.RefusalText();
    process.End();
    return ReportRefusal(reason);
  }

  // Declared before the loop: the loop's signal catcher arms it and must not outlive it.
  CStationSteps steps;
  CHeadlessLoop loop;
  std::string error;
  if (!loop.QuitOnSignals({}, &error, &steps.Watchdog())) {
    process.End();
    return ReportRefusal("cannot catch termination signals: " + error);
  }
  CHeadlessMainView view;
  CHeadlessCaptureUi captureUi;
  StationControllerOptions dlgOptions;
  dlgOptions.captureUi = &captureUi;
  dlgOptions.headless = true;
  dlgOptions.alarmChanged = [](bool on, const std::string& pictureDir) {
    if (!on) {
      std::fprintf(stderr, "korvan: alarm ended\n");
    } else if (pictureDir.empty()) {
      std::fprintf(stderr, "korvan: alarm began\n");
    } else {
      std::fprintf(stderr, "korvan: alarm began, pictures in %s\n", pictureDir.c_str());
    }
  };
  CStationController station(loop, view, dlgOptions);
  if (!station.Initialise()) {
    process.End();
    return ReportRefusal("the station could not be set up");
  }
  AnnounceWebServers(station);
  AnnounceRunningStation();
  steps.Enter(kStepRunning);
  const int status = loop.Run();
  steps.BeginClosing();
  station.Close([&steps](const char* step) { steps.Enter(step); });
  steps.Enter(kStepReleasing);
  process.End();
  steps.Finish();
  return status;
}

int RunSettingsExport(const CliArguments& args) {
  std::string error;
  const std::string text = ExportSettings(AppTitleFor(args), &error);
  if (text.empty()) return ReportRefusal(error);
  std::cout << text << std::flush;
  return std::cout ? kExitOk : kExitRefused;
}

int RunSettingsImport(const CliArguments& args) {
  std::ifstream file(args.importFile, std::ios::binary);
  if (!file) return ReportRefusal("cannot read " + args.importFile);
  // One byte past the store's limit is enough for the import to refuse the text as too large.
  std::string text(kMaxSettingsFileSize + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(file.gcount()));
  std::string error;
  if (!ImportSettings(text, AppTitleFor(args), error)) {
    return ReportRefusal(args.importFile + ": " + error);
  }
  return kExitOk;
}

int RunReplayCommand(const CliArguments& args) {
  std::string error;
  if (!RunReplay(args.replay, std::cout, error)) return ReportRefusal(error);
  std::cout << std::flush;
  return kExitOk;
}

}  // namespace korvan
