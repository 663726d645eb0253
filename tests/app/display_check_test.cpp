#include "app/display_check.h"

#include <gtest/gtest.h>

#include <map>

namespace korvan {
namespace {

using Env = std::map<std::string, std::string>;

EnvReader ReaderOf(const Env& env) {
  return [&env](const char* name) -> const char* {
    const auto found = env.find(name);
    return found == env.end() ? nullptr : found->second.c_str();
  };
}

TEST(DisplayCheck, RefusesOnlyWhenNoPlatformCanOpen) {
  const struct {
    std::vector<std::string> args;
    Env env;
    bool mayOpen;
  } cases[] = {
      // The desktop's default platform needs a display named.
      {{}, {}, false},
      {{}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, false},
      {{"/c", "1"}, {{"DISPLAY", ":0"}}, true},
      {{}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      // xcb needs DISPLAY; a Wayland display does not help it.
      {{}, {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, false},
      {{}, {{"QT_QPA_PLATFORM", "xcb:no_glx"}, {"DISPLAY", ":1"}}, true},
      // Platforms that need no display, and those this check does not know, are tried.
      {{}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
      {{}, {{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, true},
      {{}, {{"QT_QPA_PLATFORM", "wayland"}}, true},
      // A list is tried in order: one usable platform is enough.
      {{}, {{"QT_QPA_PLATFORM", "xcb;minimal"}}, true},
      {{}, {{"QT_QPA_PLATFORM", "xcb;;xcb"}}, false},
      // The toolkit's -platform argument wins over the variable.
      {{"-platform", "offscreen", "/c", "1"}, {{"QT_QPA_PLATFORM", "xcb"}}, true},
      {{"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "offscreen"}}, false},
      {{"/c", "1", "-platform"}, {}, false},
  };
  for (const auto& c : cases) {
    const std::string where = (c.args.empty() ? std::string("(no arguments)") : c.args.front()) + " / " +
                              (c.env.count("QT_QPA_PLATFORM") ? c.env.at("QT_QPA_PLATFORM") : "(unset)");
    EXPECT_EQ(DisplayMayOpen(c.args, ReaderOf(c.env)), c.mayOpen) << where;
  }
}

TEST(DisplayCheck, NamesThePlatformsToTryWithoutTheirOptions) {
  const Env env = {{"QT_QPA_PLATFORM", "wayland:x;xcb:no_glx;"}};
  EXPECT_EQ(RequestedPlatforms({}, ReaderOf(env)), (std::vector<std::string>{"wayland", "xcb"}));
  EXPECT_EQ(RequestedPlatforms({"-platform", "eglfs"}, ReaderOf(env)),
            std::vector<std::string>{"eglfs"});
  EXPECT_TRUE(RequestedPlatforms({}, ReaderOf({})).empty());
}

}  // namespace
}  // namespace korvan
