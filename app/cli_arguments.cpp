#include "app/cli_arguments.h"

#include "app/command_line.h"

namespace korvan {

CliParseResult ParseCliArguments(const std::vector<std::string>& args) {
  CliParseResult result;
  CliArguments& out = result.arguments;
  bool modeSet = false;
  auto setMode = [&](RunMode mode, const std::string& option) {
    if (modeSet && out.mode != mode) {
      result.error = "option " + option + " cannot be combined with another run mode";
      return false;
    }
    out.mode = mode;
    modeSet = true;
    return true;
  };

  std::vector<std::string> stationArgs;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--headless") {
      if (!setMode(RunMode::Headless, arg)) return result;
    } else if (arg == "--settings-export") {
      if (!setMode(RunMode::SettingsExport, arg)) return result;
    } else if (arg == "--settings-import") {
      if (!setMode(RunMode::SettingsImport, arg)) return result;
      if (i + 1 >= args.size()) {
        result.error = "--settings-import needs the file to import";
        return result;
      }
      out.importFile = args[++i];
    } else if (arg == "--help" || arg == "-h") {
      if (!setMode(RunMode::Help, arg)) return result;
    } else if (arg.rfind("--", 0) == 0) {
      result.error = "unknown option " + arg;
      return result;
    } else {
      stationArgs.push_back(arg);
    }
  }

  for (const std::string& arg : stationArgs) {
    if (!out.commandLine.empty()) out.commandLine += ' ';
    out.commandLine += arg;
  }
  out.camera = ParseCameraOption(out.commandLine);
  if (out.camera && *out.camera < 0) {
    result.error = "the camera number must be 0 or more, not " + std::to_string(*out.camera);
  }
  return result;
}

const char* UsageText() {
  return "Usage: korvan [/c N]                      start the station for camera N with its window\n"
         "       korvan --headless [/c N]           start the station without a window\n"
         "       korvan --settings-export [/c N]    print the settings of camera N\n"
         "       korvan --settings-import FILE [/c N]\n"
         "                                          merge exported settings into camera N\n"
         "Without /c the station uses the settings and files that carry no camera number.\n";
}

}  // namespace korvan
