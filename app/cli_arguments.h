#pragma once
// Splits the program's arguments into the run mode (our "--" options) and the station's own
// command line, which keeps the classic "/c N" camera option.
#include <optional>
#include <string>
#include <vector>

namespace korvan {

enum class RunMode {
  Window,
  Headless,
  SettingsExport,
  SettingsImport,
  TextsExport,
  TextsImport,
  Replay,
  DemoFeeder,
  SetPassword,
  Help,
  Version
};

// --replay: runs recorded pictures through the motion detector for tuning.
struct ReplayOptions {
  std::string source;          // directory of JPEG pictures (file-name order) or an AVI file
  std::optional<int> profile;  // --profile N: index in the profile list, forced
  bool smallImage = false;     // --small: reduce frames as the "SmallImage" setting does
  std::string maskFile;        // --mask FILE
  std::string customFile;      // --custom FILE: user profiles after the built-in ones
  bool printMap = false;       // --map
};

// --demo-feeder: keeps a picture file rewritten with the demo scene.
struct DemoFeederArguments {
  std::string path;  // the JPEG file to keep rewriting
  int width = 640;   // --size WxH
  int height = 480;
};

struct CliArguments {
  RunMode mode = RunMode::Window;
  std::string importFile;      // --settings-import FILE
  std::string textsFile;       // --texts-export FILE, --texts-import FILE
  std::string passwordName;    // --set-password NAME
  ReplayOptions replay;
  DemoFeederArguments demoFeeder;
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

// "korvan 0.1.0\n": the program and the version it was built as, for --version.
const char* VersionText();

}  // namespace korvan
