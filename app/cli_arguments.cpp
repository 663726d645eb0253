/*
 * Turns the argument vector into a CliArguments in one pass. "--" options pick the run mode or
 * fill its fields, and every other word is collected as a station argument. After the pass, checks
 * reject options that belong to a mode not chosen and station arguments for modes that take none.
 * The station arguments are then joined and searched for the camera option. Most errors return at
 * once through CliParseResult::error, with the fields parsed so far left in place.
 */
#include "app/cli_arguments.h"

#include <charconv>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "capture/frame_resolutions.h"

namespace korvan {
namespace {

bool ReadNumber(std::string_view text, int& number) {
  const char* end = text.data() + text.size();
  // from_chars takes no leading blanks or '+', and stop == end rejects trailing text. So "640"
  // reads, while " 640", "+640" and "640px" fail.
  const auto [stop, failure] = std::from_chars(text.data(), end, number);
  return failure == std::errc() && stop == end;
}

// "WxH" with a usable frame size.
bool ParseFrameSize(const std::string& text, int& width, int& height) {
  // The first x or X splits the text. "640x480" gives 640 and 480, while "640x" fails because an
  // empty text is no number.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0;
  int h = 0;
  if (!ReadNumber(std::string_view(text).substr(0, x), w) || !ReadNumber(std::string_view(text).substr(x + 1), h) ||
      !IsUsableFrameSize(w, h)) {
    return false;
  }
  // The outputs are written only after both numbers pass, so a rejected size leaves the defaults.
  width = w;
  height = h;
  return true;
}

}  // namespace

CliParseResult ParseCliArguments(const std::vector<std::string>& args) {
  CliParseResult result;
  CliArguments& out = result.arguments;
  bool modeSet = false;
  auto setMode = [&](RunMode mode, const std::string& option) {
    // Repeating the same mode is allowed ("--headless --headless"); only a second, different mode
    // is an error.
    if (modeSet && out.mode != mode) {
      result.error = "option " + option + " cannot be combined with another run mode";
      return false;
    }
    out.mode = mode;
    modeSet = true;
    return true;
  };

  std::vector<std::string> stationArgs;
  bool replayOptionSeen = false;
  bool sizeSeen = false;
  // The value of an option that needs one; false (with the error set) when it is missing.
  auto takeValue = [&](std::size_t& i, std::string& value) {
    if (i + 1 >= args.size()) {
      result.error = args[i] + " needs a value";
      return false;
    }
    // Advances i past the value so the loop does not read it again as an argument. The value is
    // taken as is, even when it starts with "--".
    value = args[++i];
    return true;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--replay") {
      if (!setMode(RunMode::Replay, arg) || !takeValue(i, out.replay.source)) return result;
    } else if (arg == "--profile") {
      std::string value;
      if (!takeValue(i, value)) return result;
      int number = -1;
      const char* end = value.data() + value.size();
      const auto [stop, failure] = std::from_chars(value.data(), end, number);
      // Negative numbers parse but are refused here, as are "+1" and any trailing text; "--profile
      // 2" sets profile 2.
      if (failure != std::errc() || stop != end || number < 0) {
        result.error = "--profile needs a profile number (0 or more), not " + value;
        return result;
      }
      out.replay.profile = number;
      // Replay-only options are checked after the loop, so they may come before --replay.
      replayOptionSeen = true;
    } else if (arg == "--mask") {
      if (!takeValue(i, out.replay.maskFile)) return result;
      replayOptionSeen = true;
    } else if (arg == "--custom") {
      if (!takeValue(i, out.replay.customFile)) return result;
      replayOptionSeen = true;
    } else if (arg == "--small") {
      out.replay.smallImage = replayOptionSeen = true;
    } else if (arg == "--map") {
      out.replay.printMap = replayOptionSeen = true;
    } else if (arg == "--demo-feeder") {
      if (!setMode(RunMode::DemoFeeder, arg) || !takeValue(i, out.demoFeeder.path)) return result;
    } else if (arg == "--size") {
      std::string value;
      if (!takeValue(i, value)) return result;
      if (!ParseFrameSize(value, out.demoFeeder.width, out.demoFeeder.height)) {
        result.error = "--size needs a picture size such as 640x480, not " + value;
        return result;
      }
      sizeSeen = true;
    } else if (arg == "--headless") {
      if (!setMode(RunMode::Headless, arg)) return result;
    } else if (arg == "--settings-export") {
      if (!setMode(RunMode::SettingsExport, arg)) return result;
    } else if (arg == "--settings-import") {
      if (!setMode(RunMode::SettingsImport, arg) || !takeValue(i, out.importFile)) return result;
    } else if (arg == "--texts-export") {
      if (!setMode(RunMode::TextsExport, arg) || !takeValue(i, out.textsFile)) return result;
    } else if (arg == "--texts-import") {
      if (!setMode(RunMode::TextsImport, arg) || !takeValue(i, out.textsFile)) return result;
    } else if (arg == "--set-password") {
      if (!setMode(RunMode::SetPassword, arg) || !takeValue(i, out.passwordName)) return result;
    } else if (arg == "--help" || arg == "-h") {
      if (!setMode(RunMode::Help, arg)) return result;
    } else if (arg == "--version") {
      if (!setMode(RunMode::Version, arg)) return result;
    } else if (arg.rfind("--", 0) == 0) {
      result.error = "unknown option " + arg;
      return result;
    } else {
      stationArgs.push_back(arg);
    }
  }

  // out.mode is final by now, so this check holds whatever the order of the arguments.
  if (replayOptionSeen && out.mode != RunMode::Replay) {
    result.error = "--profile, --small, --mask, --custom and --map go with --replay";
    return result;
  }

  if (sizeSeen && out.mode != RunMode::DemoFeeder) {
    result.error = "--size goes with --demo-feeder";
    return result;
  }
  if (!stationArgs.empty()) {
    // Modes left out of this chain (window, headless, settings export and import, replay,
    // password, help) accept station arguments, such as /c N.
    const char* option = out.mode == RunMode::DemoFeeder    ? "--demo-feeder"
                         : out.mode == RunMode::TextsExport ? "--texts-export"
                         : out.mode == RunMode::TextsImport ? "--texts-import"
                         : out.mode == RunMode::Version     ? "--version"
                                                            : nullptr;
    if (option != nullptr) {
      result.error = std::string(option) + " takes no station arguments, not " + stationArgs.front();
      return result;
    }
  }

  for (const std::string& arg : stationArgs) {
    // Joined with single blanks: "/c" and "2" give "/c 2", which ParseCameraOption reads as 2.
    if (!out.commandLine.empty()) out.commandLine += ' ';
    out.commandLine += arg;
  }
  out.camera = ParseCameraOption(out.commandLine);
  // The error is set, but the parsed arguments are still returned; the caller has to check error.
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
         "       korvan --replay DIR|FILE.avi [--profile N] [--small] [--mask FILE] [--custom FILE] [--map]\n"
         "                                          run the JPEG pictures of DIR (or the frames of a\n"
         "                                          video log file) through the motion detector and\n"
         "                                          print the regions of each frame\n"
         "       korvan --demo-feeder FILE [--size WxH]\n"
         "                                          keep FILE rewritten with a demo scene (ten JPEG\n"
         "                                          pictures a second) for a picture-file source\n"
         "       korvan --texts-export FILE         write the window texts of titles.txt in the\n"
         "                                          current directory to FILE, one a line\n"
         "       korvan --texts-import FILE         check a translation made from such a file and\n"
         "                                          make it the titles.txt of the current directory\n"
         "       korvan --set-password NAME [/c N]  store a password of camera N, read from standard\n"
         "                                          input, encrypted for the current station directory\n"
         "                                          (NAME: network, image, shell, mail, upload,\n"
         "                                          ftp-camera, camera-url)\n"
         "       korvan --version                   print the program's version\n"
         "Without /c the station uses the settings and files that carry no camera number.\n";
}

// The build names the version once, in the project's CMakeLists.txt.
#ifndef KORVAN_VERSION
#error "KORVAN_VERSION must be defined by the build"
#endif

// Adjacent literals are joined at compile time, so KORVAN_VERSION has to expand to a string
// literal and the result is one static string.
const char* VersionText() { return "korvan " KORVAN_VERSION "\n"; }

}  // namespace korvan
