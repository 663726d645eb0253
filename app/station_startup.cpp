#include "app/station_startup.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "support/korvan_app.h"
#include "platform/machine_key.h"
#include "settings/settings_store.h"
#include "settings/settings_version.h"
#include "support/messages.h"
#include "platform/message_bus.h"
#include "support/station_file.h"
#include "support/text_table.h"
#include "web/web_access_log.h"

namespace korvan {

std::string CurrentDirectoryWithSlash() {
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (ec || dir.empty()) dir = ".";
  if (dir.back() != '/') dir += '/';
  return dir;
}

bool StoredSettingsReadable(const std::string& appTitle, std::string& error) {
  const CSettingsStore store;
  if (store.Directory().empty()) return true;
  for (const std::string& key : {std::string(kBaseAppTitle), appTitle}) {
    SettingsDocument doc;
    if (store.Load(key, doc, &error) != kSettingsOk) return false;
  }
  return true;
}

std::string UnreadableSettingsMessage(const std::string& detail) {
  return Translate("The settings of this station cannot be read, so it does not start. Mend the file "
                   "or remove it, then start the station again.",
                   "Message") +
         "\n\n" + detail;
}

void CreateCameraDirectories(const std::string& appDir) {
  for (const char* tmpl : {"avi/#CAM", "jpg/#CAM"}) {
    std::error_code ignored;
    std::filesystem::create_directories(ResolveCameraSuffix(appDir + tmpl), ignored);
  }
  // The access log's own default, so that the log writes where the station made its directory.
  std::error_code ignored;
  std::filesystem::create_directories(DefaultWebLogDirectory(), ignored);
}

StartupOutcome CStationProcess::Start(const StartupOptions& options) {
  CKorvanApp& app = App();
  app.appTitle = kBaseAppTitle;

  // Network writes report a closed peer as an error instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);

  app.helpMessage = CMessageBus::Process().RegisterMessage("Korvan Context Help Message");
  app.helpViewerPid = 0;

  std::string refusal;
  if (!app.textTable->Load(&refusal) && !refusal.empty()) ReportIgnoredFile(refusal);
  CheckSettingsVersion();

  app.appDir = CurrentDirectoryWithSlash();
  app.machineKey = BuildMachineKey(app.appDir);

  if (options.splash && options.splash->Start(app.appDir + "splash.jpg")) splash_ = options.splash;

  // The camera first: a second station for a running camera hears about that camera, not about
  // the number of stations.
  cameraNumber_ = options.camera;
  camera_ = std::make_unique<CCameraLock>(options.instanceDir, options.camera);
  if (!camera_->Acquire()) {
    outcome_ = camera_->Error().empty() ? StartupOutcome::CameraBusy : StartupOutcome::NoInstanceDir;
    return outcome_;
  }
  slots_ = std::make_unique<CInstanceSlots>(options.instanceDir, kInstanceLimit);
  if (!slots_->Acquire()) {
    outcome_ = slots_->Error().empty() ? StartupOutcome::InstanceLimit : StartupOutcome::NoInstanceDir;
    return outcome_;
  }

  if (options.camera) {
    app.cameraIndex = *options.camera;
    app.appTitle = ResolveCameraSuffix(app.appTitle + " #CAM");
  }
  // A station that cannot read its settings would run on defaults and watch nothing it was set
  // to watch: it refuses instead, and leaves the file as it is.
  if (!StoredSettingsReadable(app.appTitle, settingsError_)) return outcome_ = StartupOutcome::SettingsUnreadable;
  if (options.camera) CreateCameraDirectories(app.appDir);
  return outcome_ = StartupOutcome::Ready;
}

void CStationProcess::End() {
  if (splash_) {
    splash_->Close();
    splash_ = nullptr;
  }
  if (slots_) slots_->Release();
  if (camera_) camera_->Release();
}

std::string CStationProcess::RefusalText() const {
  switch (outcome_) {
    case StartupOutcome::Ready: break;
    case StartupOutcome::CameraBusy:
      if (!cameraNumber_) return "a station without a camera number is running already";
      return "a station for camera " + std::to_string(*cameraNumber_) + " is running already";
    case StartupOutcome::InstanceLimit:
      return std::to_string(kInstanceLimit) +
             " stations are running already; stop one before starting another";
    case StartupOutcome::NoInstanceDir:
      return "cannot count running stations: " + (slots_ ? slots_->Error() : camera_->Error());
    case StartupOutcome::SettingsUnreadable:
      return "the settings cannot be read: " + settingsError_;
  }
  return {};
}

}  // namespace korvan
