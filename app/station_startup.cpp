#include "app/station_startup.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "app/korvan_app.h"
#include "app/machine_key.h"
#include "app/settings_version.h"
#include "platform/message_bus.h"
#include "support/text_table.h"

namespace korvan {

std::string CurrentDirectoryWithSlash() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (ec || dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

void CreateCameraDirectories(const std::string& appDir) {
  for (const char* tmpl : {"avi/#CAM", "jpg/#CAM", "web/logs/#CAM"}) {
    std::error_code ignored;
    std::filesystem::create_directories(ResolveCameraSuffix(appDir + tmpl), ignored);
  }
}

StartupOutcome CStationProcess::Start(const StartupOptions& options) {
  CKorvanApp& app = App();
  app.appTitle = kBaseAppTitle;

  // Network writes report a closed peer as an error instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);

  app.helpMessage = CMessageBus::Process().RegisterMessage("Korvan Context Help Message");
  app.helpViewerPid = 0;

  app.textTable->Load();
  CheckSettingsVersion();

  app.appDir = CurrentDirectoryWithSlash();
  app.machineKey = BuildMachineKey(app.appDir);

  if (options.splash && options.splash->Start(app.appDir + "splash.jpg")) splash_ = options.splash;

  slots_ = std::make_unique<CInstanceSlots>(options.instanceDir, kInstanceLimit);
  if (!slots_->Acquire()) {
    return slots_->Error().empty() ? StartupOutcome::InstanceLimit : StartupOutcome::NoInstanceDir;
  }

  if (options.camera) {
    app.cameraIndex = *options.camera;
    app.appTitle = ResolveCameraSuffix(app.appTitle + " #CAM");
    CreateCameraDirectories(app.appDir);
  }
  return StartupOutcome::Ready;
}

void CStationProcess::End() {
  if (splash_) {
    splash_->Close();
    splash_ = nullptr;
  }
  if (slots_) slots_->Release();
}

std::string CStationProcess::RefusalText() const {
  if (slots_ && !slots_->Error().empty()) return "cannot count running stations: " + slots_->Error();
  return std::to_string(kInstanceLimit) + " stations are running already; stop one before starting another";
}

}  // namespace korvan
