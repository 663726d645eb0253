/*
 * Decides, before the window toolkit starts, whether the windowed station has any chance of
 * reaching a display. RequestedPlatforms builds the ordered list of platform names from the
 * arguments and the environment. DisplayMayOpen checks that list against the display variables.
 */
#include "app/display_check.h"

namespace korvan {
namespace {

bool IsSet(const EnvReader& env, const char* name) {
  const char* value = env(name);
  // A variable set to an empty string counts as unset.
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::vector<std::string> RequestedPlatforms(const std::vector<std::string>& args,
                                            const EnvReader& env) {
  std::string spec;
  // The variable is read first, so that a later "-platform" argument overwrites it.
  if (const char* value = env("QT_QPA_PLATFORM")) spec = value;
  // The toolkit reads "-platform" after the variable, so the argument wins; the last one counts.
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-platform") spec = args[i + 1];
  }
  std::vector<std::string> platforms;
  std::size_t start = 0;
  while (start < spec.size()) {
    std::size_t end = spec.find(';', start);
    if (end == std::string::npos) end = spec.size();
    std::string name = spec.substr(start, end - start);
    // Options after ':' are dropped, so "xcb:foo;;offscreen" yields ["xcb", "offscreen"]. The
    // empty middle entry is skipped on the next line.
    name = name.substr(0, name.find(':'));
    if (!name.empty()) platforms.push_back(name);
    start = end + 1;
  }
  return platforms;
}

bool DisplayMayOpen(const std::vector<std::string>& args, const EnvReader& env) {
  const std::vector<std::string> platforms = RequestedPlatforms(args, env);
  // With no platform requested, either display variable is enough.
  if (platforms.empty()) return IsSet(env, "DISPLAY") || IsSet(env, "WAYLAND_DISPLAY");
  for (const std::string& name : platforms) {
    // The first entry that is not "xcb" decides at once. For ["xcb", "offscreen"] with DISPLAY
    // unset, the result is true at "offscreen".
    if (name != "xcb" || IsSet(env, "DISPLAY")) return true;
  }
  return false;
}

const char* NoDisplayText() {
  return "no display found for the station's window; korvan --headless runs the station without "
         "a window";
}

}  // namespace korvan
