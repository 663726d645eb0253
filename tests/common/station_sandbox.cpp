#include "common/station_sandbox.h"

#include <filesystem>
#include <fstream>

#include "common/child_process.h"

namespace korvan::test {

namespace fs = std::filesystem;

StationSandbox::StationSandbox(const std::string& rootDir)
    : root(rootDir),
      station(rootDir + "/station"),
      env{{"KORVAN_SETTINGS_DIR", rootDir + "/settings"}, {"XDG_RUNTIME_DIR", rootDir + "/runtime"}} {
  fs::create_directories(station);
  fs::create_directories(root + "/settings");
  fs::create_directories(root + "/runtime");
  fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
}

int StationSandbox::Import(const std::string& program, const std::string& settings,
                           std::string* err) const {
  const std::string file = root + "/settings.reg";
  std::ofstream(file) << settings;
  return RunToEnd(program, {"--settings-import", file}, env, station, nullptr, err);
}

}  // namespace korvan::test
