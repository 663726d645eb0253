#include "app/qt/window_station.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

#include "app/messages.h"
#include "app/qt/qt_message_presenter.h"
#include "app/qt/splash_screen.h"
#include "app/station_run.h"
#include "app/station_startup.h"
#include "platform/signal_catcher.h"

namespace korvan {
namespace {

// The main window closes the splash screen this long after it has come up.
constexpr int kSplashCloseDelayMs = 500;

}  // namespace

int RunWindowStation(int& argc, char** argv, const CliArguments& args) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("korvan");
  QApplication::setQuitOnLastWindowClosed(false);

  QtMessagePresenter presenter;
  SetMessagePresenter(&presenter);
  QtSplashScreen splash;
  CStationProcess process;
  StartupOptions options;
  options.camera = args.camera;
  options.splash = &splash;

  int status = kExitOk;
  if (process.Start(options) != StartupOutcome::Ready) {
    const std::string reason = process.RefusalText();
    process.End();
    status = ReportRefusal(reason);
  } else {
    std::string error;
    auto catcher = CSignalCatcher::Install({SIGINT, SIGTERM}, &error);
    if (!catcher) {
      process.End();
      status = ReportRefusal("cannot catch termination signals: " + error);
    } else {
      QSocketNotifier notifier(catcher->ReadFd(), QSocketNotifier::Read);
      QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        catcher->TakeSignals();
        QApplication::quit();
      });
      QTimer::singleShot(kSplashCloseDelayMs, [&splash] { splash.Close(); });
      AnnounceRunningStation();
      status = QApplication::exec();
      process.End();
    }
  }
  SetMessagePresenter(nullptr);
  return status;
}

}  // namespace korvan
