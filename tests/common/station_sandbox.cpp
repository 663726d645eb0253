/*
 * Sets up a private station directory tree for each test and feeds settings texts into it. The
 * constructor creates the station, settings and runtime directories under one root. It also
 * records the environment that points a child process at that root. Import writes a settings text
 * to a file in the root and runs the program's import on it. It runs with that environment and
 * with the station directory. PictureFileCameraSettings builds such a text, and PortAfter reads
 * back a port that a running station printed on its standard error.
 */
#include "common/station_sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/child_process.h"

namespace korvan::test {

namespace fs = std::filesystem;

// env is built from rootDir, so a program run with it reads and writes settings and runtime files
// only below this root.
StationSandbox::StationSandbox(const std::string& rootDir)
    : root(rootDir),
      station(rootDir + "/station"),
      env{{"KORVAN_SETTINGS_DIR", rootDir + "/settings"}, {"XDG_RUNTIME_DIR", rootDir + "/runtime"}} {
  fs::create_directories(station);
  fs::create_directories(root + "/settings");
  fs::create_directories(root + "/runtime");
  // replace sets exactly owner read/write/execute, dropping the group and other bits that
  // create_directories took from the umask; XDG_RUNTIME_DIR is expected to have this mode.
  fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
}

namespace {

// A test station's web server takes a port the system picks unless the test names one, so a test
// never holds the machine's port 80: the settings gain that value for the text's application key.
std::string WithSystemPickedWebPort(const std::string& settings) {
  // A text that already has an HttpServer section keeps its own port.
  if (settings.find("\\HttpServer]") != std::string::npos) return settings;
  const std::string prefix = "[HKEY_CURRENT_USER\\Software\\Quendra\\";
  const std::size_t at = settings.find(prefix);
  if (at == std::string::npos) return settings;
  // The key ends at the first ']' or '\' after the prefix. For "[...\Software\<vendor>\App
  // 1.0\Capture]" it stops before "\Capture", and substr drops the leading '[', so the new section
  // is "[...\App 1.0\HttpServer]".
  const std::size_t end = settings.find_first_of("]\\", at + prefix.size());
  if (end == std::string::npos) return settings;
  return settings + "\n[" + settings.substr(at + 1, end - at - 1) + "\\HttpServer]\n\"Port\"=dword:00000000\n";
}

}  // namespace

int StationSandbox::Import(const std::string& program, const std::string& settings,
                           std::string* err) const {
  const std::string file = root + "/settings.reg";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the program reads it.
  std::ofstream(file) << WithSystemPickedWebPort(settings);
  return RunToEnd(program, {"--settings-import", file}, env, station, nullptr, err);
}

std::string PictureFileCameraSettings(bool deleteFile, std::uint32_t refreshMs, int type) {
  char capture[512];
  // Each %08x writes a value as the eight hex digits of a dword entry; for example, refreshMs 500
  // becomes dword:000001f4 and deleteFile true becomes dword:00000001.
  std::snprintf(capture, sizeof capture,
                "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Capture]\n"
                "\"DeviceType\"=dword:0000000b\n\"SelectedDevice\"=dword:00000000\n"
                "\"FILEImage\"=\"camera.jpg\"\n\"FILEDelFile\"=dword:%08x\n\"FILERefresh\"=dword:%08x\n"
                "\"FILEType\"=dword:%08x\n\"FILESizeX\"=dword:00000140\n\"FILESizeY\"=dword:000000f0\n\n",
                deleteFile ? 1u : 0u, refreshMs, static_cast<unsigned>(type));
  // The application key comes first, so WithSystemPickedWebPort finds it and adds the HttpServer
  // section under it on import.
  return std::string("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]\n\"Version\"=\"V3.0_S\"\n\n") +
         capture;
}

int PortAfter(const std::string& err, const std::string& prefix) {
  const std::size_t at = err.find(prefix);
  // atoi reads the digits right after the prefix and stops at the first non-digit, so "web server
  // on port 41235\n" gives 41235; a prefix followed by no digits also gives 0.
  return at == std::string::npos ? 0 : std::atoi(err.c_str() + at + prefix.size());
}

}  // namespace korvan::test
