// Entry point of the korvan program: picks the run mode from the arguments.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_arguments.h"
#include "app/password_command.h"
#include "app/qt/window_station.h"
#include "app/station_run.h"
#include "app/texts_command.h"

int main(int argc, char** argv) {
  using namespace korvan;
  // argv[0] is left out; only the user's arguments are parsed.
  const CliParseResult parsed = ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    // A parse error prints the reason and the full usage to standard error, then ends with the
    // usage status.
    std::fprintf(stderr, "korvan: %s\n%s", parsed.error.c_str(), UsageText());
    return kExitUsage;
  }
  // Every mode except Window returns here with its command's own exit status.
  switch (parsed.arguments.mode) {
    case RunMode::Help: std::fputs(UsageText(), stdout); return kExitOk;
    case RunMode::Version: std::fputs(VersionText(), stdout); return kExitOk;
    case RunMode::Headless: return RunHeadlessStation(parsed.arguments);
    case RunMode::SettingsExport: return RunSettingsExport(parsed.arguments);
    case RunMode::SettingsImport: return RunSettingsImport(parsed.arguments);
    case RunMode::TextsExport: return RunTextsExport(parsed.arguments);
    case RunMode::TextsImport: return RunTextsImport(parsed.arguments);
    case RunMode::Replay: return RunReplayCommand(parsed.arguments);
    case RunMode::DemoFeeder: return RunDemoFeederCommand(parsed.arguments);
    case RunMode::SetPassword: return RunSetPassword(parsed.arguments);
    case RunMode::Window: break;
  }
  // The raw argc and argv are handed on because the display check reads "-platform" from them and
  // the toolkit takes its own arguments from them.
  return RunWindowStation(argc, argv, parsed.arguments);
}
