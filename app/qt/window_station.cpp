/*
 * Runs the station with its window. It refuses early when no display can be reached, then starts
 * the toolkit and the station process with a splash screen. It then wires timers, capture UI, main
 * view and controller, and runs the event loop. Closing goes through named steps. SIGINT and
 * SIGTERM arrive through the signal catcher's descriptor, watched by a QSocketNotifier, and become
 * a CQtStopRequest. That request closes modal dialogs and leaves the main loop.
 */
#include "app/qt/window_station.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>

#include "app/display_check.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "app/qt/application_start.h"
#include "app/qt/qt_message_presenter.h"
#include "app/qt/splash_screen.h"
#include "app/qt/stop_request.h"
#include "app/station_run.h"
#include "app/station_startup.h"
#include "app/station_steps.h"
#include "capture/qt/qt_capture_ui.h"
#include "station/station_controller.h"
#include "station/qt/qt_main_view.h"
#include "platform/qt/qt_timer_host.h"
#include "platform/signal_catcher.h"

namespace korvan {
namespace {

// Tells in a message box why the station does not start; SIGINT or SIGTERM closes the box as
// they would end the station.
void ShowUnreadableSettings(const std::string& detail) {
  // Passing nullptr for the error means a failed install simply leaves no catcher. The box is then
  // shown without signal handling.
  auto catcher = CSignalCatcher::Install({SIGINT, SIGTERM}, nullptr);
  CQtStopRequest stop;
  std::unique_ptr<QSocketNotifier> notifier;
  if (catcher) {
    notifier = std::make_unique<QSocketNotifier>(catcher->ReadFd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&] {
      catcher->TakeSignals();
      stop.Request();
    });
  }
  // Blocks in the box's own loop; a signal closes it through the stop request.
  ShowMessage(UnreadableSettingsMessage(detail), kMbOk | kMbIconError, false);
}

}  // namespace

int RunWindowStation(int& argc, char** argv, const CliArguments& args) {
  // Checked before QApplication exists, because the toolkit would end the process itself on
  // failure. std::getenv serves as the EnvReader.
  if (!DisplayMayOpen(std::vector<std::string>(argv + 1, argv + argc), &std::getenv)) {
    return ReportRefusal(NoDisplayText());
  }
  // argc is passed by reference because the toolkit removes the arguments it consumes.
  const std::unique_ptr<QApplication> application = StartApplicationOrExit(argc, argv);
  QApplication::setApplicationName("korvan");
  // Closing the last window does not end the loop. Only exitRequested or a stop request does.
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  QtSplashScreen splash;
  CStationProcess process;
  StartupOptions options;
  options.camera = args.camera;
  options.splash = &splash;

  int status = kExitOk;
  if (const StartupOutcome outcome = process.Start(options); outcome != StartupOutcome::Ready) {
    // The refusal text is taken before End.
    const std::string reason = process.RefusalText();
    process.End();
    status = ReportRefusal(reason);
    // The error box follows the refusal line already printed.
    if (outcome == StartupOutcome::SettingsUnreadable) ShowUnreadableSettings(process.SettingsError());
  } else {
    CStationSteps steps;  // outlives the signal catcher that arms it
    std::string error;
    auto catcher = CSignalCatcher::Install({SIGINT, SIGTERM}, &error);
    if (!catcher) {
      process.End();
      status = ReportRefusal("cannot catch termination signals: " + error);
    } else {
      // A signal may come while a start-up dialog runs its own loop (the first choice of the
      // capture device, the capture error box): the request outlives that loop.
      catcher->ArmOnSignal(&steps.Watchdog());
      CQtStopRequest stop;
      QSocketNotifier notifier(catcher->ReadFd(), QSocketNotifier::Read);
      QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        catcher->TakeSignals();
        stop.Request();
      });
      CQtTimerHost timers;
      CQtCaptureUi captureUi(nullptr);
      CQtMainView view(&splash, &captureUi);
      StationControllerOptions dlgOptions;
      dlgOptions.captureUi = &captureUi;
      dlgOptions.countdownView = view.CountdownView();
      dlgOptions.liveView = true;
      CStationController station(timers, view, dlgOptions);
      view.Attach(station);
      // The loop's status becomes the exit status returned by RunMainLoop.
      QObject::connect(&view, &CQtMainView::exitRequested, [] { QApplication::exit(kExitOk); });
      if (!station.Initialise()) {
        view.Detach();
        process.End();
        status = ReportRefusal("the skin could not be loaded from " + App().appDir + "skin/");
      } else {
        // A stop that came during initialisation dialogs skips the announcements. RunMainLoop then
        // returns at once.
        if (!stop.Requested()) {
          AnnounceWebServers(station);
          AnnounceRunningStation();
        }
        // Each Enter records the step reached for the watchdog armed on the signal catcher. This
        // is why steps outlives the catcher.
        steps.Enter(kStepRunning);
        status = stop.RunMainLoop();
        steps.BeginClosing();
        station.Close([&steps](const char* step) { steps.Enter(step); });
        steps.Enter(kStepClosingWindow);
        // The view is detached only after the controller has closed, and before the process ends.
        view.Detach();
        steps.Enter(kStepReleasing);
        process.End();
        steps.Finish();
      }
    }
  }
  // The presenter is a local of this function, so it is unregistered before it goes away.
  SetMessagePresenter(nullptr);
  return status;
}

}  // namespace korvan
