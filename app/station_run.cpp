/*
 * Carries out the program's run modes and returns each one's exit status: a headless station,
 * settings export and import, and replay. The headless run first takes the camera and a station
 * slot through CStationProcess. It then ties signal handling to the closing watchdog, builds the
 * controller and runs the loop. Afterwards it walks the named closing steps, so a stop that hangs
 * is reported by its step. Every refusal goes through ReportRefusal, which prints one line and
 * yields kExitRefused. Export and import work on the application key a camera option names,
 * without starting a station.
 */
#include "app/station_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>

#include "support/korvan_app.h"
#include "app/replay_command.h"
#include "settings/settings_document.h"
#include "settings/settings_text_format.h"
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
  // With a camera, the "#CAM" placeholder is resolved for that number, as start-up does when it
  // names a station's key.
  if (!args.camera) return kBaseAppTitle;
  return ResolveCameraSuffix(std::string(kBaseAppTitle) + " #CAM", *args.camera);
}

// The text of a file to import, read as any file can be (also a pipe such as /dev/stdin); one
// byte past the store's limit is enough for the import to refuse the text as too large.
bool ReadImportText(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // A buffer one byte longer than kMaxSettingsFileSize stops reading there, so a larger input
  // arrives at that length and the import refuses it without the rest being read.
  text.assign(kMaxSettingsFileSize + 1, '\0');
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
    // A zero read is end of input; a short read just loops for the rest.
    if (got == 0) break;
    if (got < 0) {
      // A read interrupted by a signal is retried, not reported.
      if (errno == EINTR) continue;
      error = "cannot read " + path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    size += static_cast<std::size_t>(got);
  }
  ::close(fd);
  // Drops the unused tail of zero bytes, so the text holds exactly what was read.
  text.resize(size);
  return true;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  // For example, a count of 1 gives "1 value" and a count of 0 gives "0 values".
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "12 values imported into camera 2 (Tessaro 3.0 CAM2)", with what was deleted when anything was.
std::string ImportSummary(const SettingsTextChanges& changes, std::optional<int> camera,
                          const std::string& appTitle) {
  std::string text = Counted(changes.valuesSet, "value", "values") + " imported";
  // The deletion clause appears only when something was removed; 3 values and 0 keys give ", 3
  // values and 0 keys deleted,".
  if (changes.valuesDeleted != 0 || changes.keysDeleted != 0) {
    text += ", " + Counted(changes.valuesDeleted, "value", "values") + " and " +
            Counted(changes.keysDeleted, "key", "keys") + " deleted,";
  }
  text += camera ? " into camera " + std::to_string(*camera) : std::string(" into the settings without a camera number");
  return text + " (" + appTitle + ")\n";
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
    // The error_code overload keeps a missing or unreadable path from throwing; any failure counts
    // as no start page.
    if (!std::filesystem::is_regular_file(settings.webRoot + settings.defaultDocument, error)) {
      std::fprintf(stderr,
                   "korvan: no start page %s%s: the web server serves the live picture and stream only "
                   "(the shipped web pages belong in %s)\n",
                   settings.webRoot.c_str(), settings.defaultDocument.c_str(), settings.webRoot.c_str());
    }
  }
  // A polling port of zero is treated as no polling server, and nothing is printed.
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
    // The text is taken before End(), from the state Start() left behind.
    const std::string reason = process.RefusalText();
    process.End();
    return ReportRefusal(reason);
  }

  // Declared before the loop: the loop's signal catcher arms it and must not outlive it.
  CStationSteps steps;
  CHeadlessLoop loop;
  std::string error;
  // The watchdog is handed over so that a caught SIGINT or SIGTERM arms it, and the closing bound
  // starts counting before Run() returns.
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
  // Each refusal after a successful Start() calls End() itself, so the camera and slot are given
  // back before the message is printed.
  if (!station.Initialise()) {
    process.End();
    return ReportRefusal("the station could not be set up");
  }
  AnnounceWebServers(station);
  AnnounceRunningStation();
  // Each Enter names the step the watchdog reports if the process hangs there.
  steps.Enter(kStepRunning);
  const int status = loop.Run();
  // Arms the watchdog when Run() returned without a signal; after a signal it is armed already.
  steps.BeginClosing();
  // The controller names each of its closing steps through this callback, so a hang inside Close
  // is reported by its own step.
  station.Close([&steps](const char* step) { steps.Enter(step); });
  steps.Enter(kStepReleasing);
  process.End();
  steps.Finish();
  return status;
}

int RunSettingsExport(const CliArguments& args) {
  std::string error;
  const std::string text = ExportSettings(AppTitleFor(args), &error);
  // An empty export is taken as failure, with the reason in error.
  if (text.empty()) return ReportRefusal(error);
  std::cout << text << std::flush;
  // A failed write to standard output, such as a closed pipe, turns success into kExitRefused.
  return std::cout ? kExitOk : kExitRefused;
}

int RunSettingsImport(const CliArguments& args) {
  std::string text;
  std::string error;
  if (!ReadImportText(args.importFile, text, error)) return ReportRefusal(error);
  SettingsTextChanges changes;
  const std::string appTitle = AppTitleFor(args);
  // The counts in changes are used only on success, for the summary.
  if (!ImportSettings(text, appTitle, error, &changes)) {
    return ReportRefusal(args.importFile + ": " + error);
  }
  std::cout << ImportSummary(changes, args.camera, appTitle) << std::flush;
  return kExitOk;
}

int RunReplayCommand(const CliArguments& args) {
  std::string error;
  // The flush makes the replay output complete before the status is returned.
  if (!RunReplay(args.replay, std::cout, error)) return ReportRefusal(error);
  std::cout << std::flush;
  return kExitOk;
}

}  // namespace korvan
