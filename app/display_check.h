#pragma once
// Whether the station's window can hope to reach a display, decided before the window toolkit
// starts: without one the toolkit ends the process with a fatal error of its own.
#include <functional>
#include <string>
#include <vector>

namespace korvan {

// Reads an environment variable; nullptr when it is not set.
using EnvReader = std::function<const char*(const char*)>;

// The platforms the toolkit would try, in order: the value of a "-platform NAME" argument, else
// QT_QPA_PLATFORM, split at ';' with any ":options" cut off. Empty when neither is given (the
// toolkit then picks the desktop session's).
std::vector<std::string> RequestedPlatforms(const std::vector<std::string>& args,
                                            const EnvReader& env);

// False only when it is certain that no platform can open: each platform to try is the
// desktop's default or "xcb", and no display is named (DISPLAY, and WAYLAND_DISPLAY for the
// default, empty or unset). Platforms that need no display, such as offscreen, minimal or vnc,
// and any platform this check does not know, are left to the toolkit to try.
bool DisplayMayOpen(const std::vector<std::string>& args, const EnvReader& env);

// The one line (without "korvan: " and the line end) that explains a station without a display.
const char* NoDisplayText();

}  // namespace korvan
