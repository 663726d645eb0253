// korvan --demo-feeder: the demo scene feeder as a command of its own, stopped by a signal.
#include <csignal>
#include <cstdio>

#include "app/demo_feeder.h"
#include "app/station_run.h"
#include "platform/signal_catcher.h"

namespace korvan {

int RunDemoFeederCommand(const CliArguments& args) {
  std::string error;
  const std::unique_ptr<CSignalCatcher> signals = CSignalCatcher::Install({SIGINT, SIGTERM}, &error);
  if (!signals) return ReportRefusal("cannot catch termination signals: " + error);

  DemoFeederOptions options;
  options.width = args.demoFeeder.width;
  options.height = args.demoFeeder.height;
  std::fprintf(stderr, "korvan: writing the demo scene (%dx%d) to %s (SIGINT or SIGTERM stops it)\n", options.width,
               options.height, args.demoFeeder.path.c_str());
  const std::atomic<bool> never{false};
  if (!RunDemoFeeder(args.demoFeeder.path, options, never, error, signals->ReadFd())) return ReportRefusal(error);
  return kExitOk;
}

}  // namespace korvan
