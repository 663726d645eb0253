#pragma once
// A station directory with a settings store and a runtime directory of its own below a test's
// temporary directory, so the stations a test starts never touch the user's.
#include <cstdint>
#include <map>
#include <string>

namespace korvan::test {

struct StationSandbox {
  // Creates <root>/station, <root>/settings and <root>/runtime (mode 0700).
  explicit StationSandbox(const std::string& root);

  // Merges `settings` (a settings export text) into the sandbox's store with `program`
  // --settings-import; its exit status, with its standard error in `err`. A text without an
  // "HttpServer" section gets "Port" 0 there: the test station never holds the machine's port 80.
  int Import(const std::string& program, const std::string& settings, std::string* err) const;

  std::string root;
  std::string station;
  std::map<std::string, std::string> env;  // KORVAN_SETTINGS_DIR and XDG_RUNTIME_DIR
};

// A settings export text for a station whose picture-file camera watches "camera.jpg" in its
// directory at 320x240, every `refreshMs` (`type` 0) or at times (`type` 1), with its web server on a
// port the system picks; other sections follow.
std::string PictureFileCameraSettings(bool deleteFile, std::uint32_t refreshMs, int type);

// The port a station announced on its standard error `err` after `prefix` ("web server on port ",
// "polling server on port "); 0 when it announced none.
int PortAfter(const std::string& err, const std::string& prefix);

}  // namespace korvan::test
