#pragma once
// Splits the program's arguments into the run mode (our "--" options) and the station's own
// command line, which keeps the classic "/c N" camera option.
#include <optional>
#include <string>
#include <vector>

namespace korvan {

enum class RunMode { Window, Headless, SettingsExport, SettingsImport, Help };

struct CliArguments {
  RunMode mode = RunMode::Window;
  std::string importFile;      // --settings-import FILE
  std::string commandLine;     // every other argument, joined with blanks
  std::optional<int> camera;   // from the "/c" option of commandLine
};

struct CliParseResult {
  CliArguments arguments;
  std::string error;  // non-empty when the arguments are unusable
};

CliParseResult ParseCliArguments(const std::vector<std::string>& args);

// One-screen usage text for --help and argument errors.
const char* UsageText();

}  // namespace korvan
