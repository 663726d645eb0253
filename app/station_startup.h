#pragma once
// The spine of a station process: everything that happens between the program's entry and the
// moment the main window takes over, and the end-of-process handler that undoes it.
#include <memory>
#include <optional>
#include <string>

#include "platform/instance_slots.h"
#include "station/splash_screen.h"

namespace korvan {

enum class StartupOutcome {
  Ready,          // the station may run
  InstanceLimit,  // four stations already run for this user
  CameraBusy,     // a station for the same camera number runs already
  NoInstanceDir,  // the instance directory is unsafe or unusable; RefusalText() says why
  SettingsUnreadable,  // a settings file of the station is damaged or cannot be read
};

struct StartupOptions {
  std::optional<int> camera;        // from the "/c" option; already checked to be >= 0
  ISplashScreen* splash = nullptr;  // nullptr in headless mode
  std::string instanceDir = CInstanceSlots::DefaultDir();
};

class CStationProcess {
 public:
  CStationProcess() = default;
  CStationProcess(const CStationProcess&) = delete;
  CStationProcess& operator=(const CStationProcess&) = delete;
  ~CStationProcess() { End(); }

  // Runs the start-up sequence in its order. On a refusal the caller reports RefusalText() and
  // ends the process; End() still runs and releases what was taken.
  StartupOutcome Start(const StartupOptions& options);

  // End of process: closes the splash screen if it is still open and gives the instance slot and
  // the camera back. Safe to call more than once.
  void End();

  // One line for standard error telling why Start() refused to run the station.
  std::string RefusalText() const;
  // File, line and what is wrong when Start() gave SettingsUnreadable.
  const std::string& SettingsError() const { return settingsError_; }

 private:
  std::unique_ptr<CCameraLock> camera_;
  std::string settingsError_;  // file, line and what is wrong, for SettingsUnreadable
  std::unique_ptr<CInstanceSlots> slots_;
  std::optional<int> cameraNumber_;
  StartupOutcome outcome_ = StartupOutcome::Ready;
  ISplashScreen* splash_ = nullptr;
};

// Checks that the settings files the station of `appTitle` reads (its own and the base key with
// the settings version) can be read; false with file, line and what is wrong in `error`. A store
// without a directory (no home) holds nothing to read and passes.
bool StoredSettingsReadable(const std::string& appTitle, std::string& error);

// The message box text for settings that cannot be read, through the text table, with `detail`.
std::string UnreadableSettingsMessage(const std::string& detail);

// Creates the per-camera directories avi/CAM<n>, jpg/CAM<n> and the access log's web/logs/cam<n>
// (with their parents) under `appDir`; failures are left to the writers that need them later.
void CreateCameraDirectories(const std::string& appDir);

// The current directory with a trailing '/'.
std::string CurrentDirectoryWithSlash();

}  // namespace korvan
