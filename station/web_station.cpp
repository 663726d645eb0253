#include "station/web_station.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/local_address.h"
#include "station/station_controller.h"
#include "support/korvan_app.h"
#include "support/messages.h"

namespace korvan {
namespace {

// Room beside the live streams for the ordinary requests.
constexpr int kOrdinaryConnections = 32;
// One address (a household behind one router, a reverse proxy) may fill every stream place,
// yet a few places always stay for the other addresses.
constexpr int kPlacesForOtherAddresses = 12;
// Connections of one address still sending their request (or not yet read on a busy machine):
// half the places, so that a client that dribbles its requests over many connections leaves
// the other half to the other addresses, while fifty clients behind one address that ask at
// once (wrk -c50) are never refused.
constexpr int kWaitingPerAddress = (kOrdinaryConnections + kMaxStreamClients) / 2;
constexpr const char* kUnprivilegedPortFile = "/proc/sys/net/ipv4/ip_unprivileged_port_start";
constexpr std::uint32_t kDefaultFirstUnprivilegedPort = 1024;

std::uint32_t FirstUnprivilegedPort() {
  std::ifstream file(kUnprivilegedPortFile);
  std::uint32_t port = kDefaultFirstUnprivilegedPort;
  if (!(file >> port)) port = kDefaultFirstUnprivilegedPort;
  return port;
}

}  // namespace

bool PortNeedsPrivilege(std::uint32_t port, std::uint32_t firstUnprivileged, bool privileged) {
  return !privileged && port != 0 && port < firstUnprivileged;
}

CWebStation::CWebStation(ITimerHost& timers, CStationController& station, Options options)
    : timers_(timers),
      station_(station),
      options_(std::move(options)),
      logins_(timers.Clock()),
      log_(timers.Clock()),
      producer_(station.Pipeline().Frames(), timers.Clock()),
      broadcaster_(station.Web().streamMaxFps, timers.Clock()),
      feed_(broadcaster_, station.Pipeline().Frames(), static_cast<int>(station.Web().jpegQuality)),
      dispatcher_(station.Web().webRoot, *this, log_, logins_, PageSources(), timers.Clock()) {}

CWebStation::~CWebStation() { Stop(); }

WebPageSources CWebStation::PageSources() {
  WebPageSources sources;
  sources.liveImage = [this] { return producer_.LivePicture(); };
  sources.currentEventsPage = [this] { return station_.EventsPages().CurrentPage(); };
  // The archive directories are read on the connection's thread from the settings copy the
  // dispatcher was given, so these take them as arguments of their own.
  sources.jpgListing = [this](const std::string& folder, const std::string& clientId) {
    std::lock_guard lock(statusMutex_);
    return BuildJpgArchivePage(jpgRoot_, folder, makerUrl_, clientId);
  };
  sources.aviListing = [this](const std::string& clientId) {
    std::lock_guard lock(statusMutex_);
    return BuildAviArchivePage(aviDirectory_, makerUrl_, clientId);
  };
  sources.openStream = [this](const HttpRequest& request) { return broadcaster_.OpenStream(request); };
  return sources;
}

WebAccessSettings CWebStation::AccessSettings() const {
  const Preferences& prefs = station_.Prefs();
  const StationPasswords& passwords = station_.Passwords();
  const WebServerSettings& web = station_.Web();
  WebAccessSettings settings;
  settings.webCam = web.webCam;
  settings.pubArchived = web.pubArchived;
  settings.networkSecurity = prefs.networkSecurity;
  settings.networkControl = prefs.networkControl;
  settings.networkPassword = passwords.network;
  settings.imagePassword = passwords.image;
  settings.pcName = prefs.pcName;
  settings.pcDescription = prefs.pcDescription;
  settings.refreshMs = web.refreshMs;
  settings.jpgArchiveRoot = station_.JpgArchive().dir;
  settings.aviDirectory = station_.VideoLog().Directory();
  settings.livePicturePath = web.livePath;
  return settings;
}

void CWebStation::RefreshSettings() {
  const WebAccessSettings settings = AccessSettings();
  {
    std::lock_guard lock(statusMutex_);
    jpgRoot_ = settings.jpgArchiveRoot;
    aviDirectory_ = settings.aviDirectory;
    makerUrl_ = LoadMakerUrl();
  }
  dispatcher_.SetSettings(settings);
  broadcaster_.SetMaxFps(station_.Web().streamMaxFps);
  feed_.SetQuality(static_cast<int>(station_.Web().jpegQuality));
  producer_.SetSettings(static_cast<int>(station_.Web().jpegQuality), station_.Web().refreshMs);
}

void CWebStation::Start() {
  if (started_) return;
  started_ = true;
  RefreshSettings();
  if (station_.Prefs().polling) StartPolling(station_.Prefs().pollingPort);
  WebAccessLogSettings logSettings;
  LoadWebAccessLogSettings(logSettings);
  SetAccessLogSettings(logSettings);
  feed_.Start();
  if (station_.Prefs().webServer) StartServer();
  PublishStatus();
  timers_.SetTimer(kLoginPurgeTimer, kLoginPurgeMs, [this] { logins_.PurgeExpired(); });
  timers_.SetTimer(kAccessLogTimer, kAccessLogFlushMs, [this] { log_.Flush(); });
}

void CWebStation::SetAccessLogSettings(const WebAccessLogSettings& settings) {
  // The day files go into the directory; a directory that cannot be made keeps the lines pending.
  if (settings.enabled) {
    std::error_code error;
    std::filesystem::create_directories(settings.directory, error);
  }
  log_.SetSettings(settings);
}

void CWebStation::Stop() {
  if (!started_) return;
  started_ = false;
  for (int id : {kLoginPurgeTimer, kAccessLogTimer, kWebImageTimer}) timers_.KillTimer(id);
  StopPolling();
  StopServer();
  feed_.Stop();
  broadcaster_.Close();
  log_.EndSession();
  log_.Flush();
}

bool CWebStation::StartServer() {
  StopServer();
  const WebServerSettings& web = station_.Web();
  HttpServerOptions options;
  options.listen.port = static_cast<std::uint16_t>(web.port);
  options.listen.bindAddress = web.bindAddress;
  options.listen.maxConnections = kOrdinaryConnections + kMaxStreamClients;
  options.listen.maxPerAddress = options.listen.maxConnections - kPlacesForOtherAddresses;
  options.listen.maxWaitingPerAddress = kWaitingPerAddress;
  options.webRoot = web.webRoot;
  options.defaultDocument = web.defaultDocument;
  options.chunkSize = web.chunkSize;
  listener_ = std::make_unique<CHttpListener>(options, dispatcher_);
  listener_->SetMessageSink([this](const std::string& text, const std::string& caption, int seconds) {
    ReportPortError(text, caption, seconds);
  });
  // A listener that failed stays until the next start, as the server's state says so.
  const bool listening = listener_->Start();
  if (options_.serverChanged) options_.serverChanged(listening);
  return listening;
}

void CWebStation::ReportPortError(const std::string& text, const std::string& caption, int seconds) const {
  const std::uint32_t port = station_.Web().port;
  std::string shown = text;
  if (PortNeedsPrivilege(port, FirstUnprivilegedPort(), ::geteuid() == 0)) {
    char line[512];
    std::snprintf(line, sizeof line, TranslateFormat(kPrivilegedPortMessage).c_str(), static_cast<int>(port));
    shown = line;
  }
  if (options_.portMessage) {
    options_.portMessage(shown, caption, seconds);
  } else {
    ShowMessage(caption + ": " + shown, kMbOk | kMbIconWarning, false);
  }
}

void CWebStation::StopServer() {
  if (!listener_) return;
  listener_->Stop();
  listener_.reset();
  if (options_.serverChanged) options_.serverChanged(false);
}

bool CWebStation::ServerRunning() const { return listener_ != nullptr && listener_->IsListening(); }

std::uint16_t CWebStation::ServerPort() const { return ServerRunning() ? listener_->BoundPort() : 0; }

std::string CWebStation::PageUrl(const std::string& page) const {
  const WebServerSettings& web = station_.Web();
  // A server kept to one address is reached there.
  const std::string address = web.bindAddress.empty() || web.bindAddress == "0.0.0.0" ? GetLocalAddress()
                                                                                         : web.bindAddress;
  return "http://" + address + ":" + std::to_string(ServerPort()) + "/" + page;
}

std::string CWebStation::MainPageUrl() const { return PageUrl(station_.Web().defaultDocument); }

std::string CWebStation::ImagesPageUrl() const {
  if (!ServerRunning() || !station_.Web().pubArchived) return {};
  return PageUrl("archivedjpgs.html");
}

void CWebStation::StartPolling(std::uint32_t port) {
  ListenOptions options;
  options.port = static_cast<std::uint16_t>(port);
  // A station kept to one address keeps its polling port there too.
  options.bindAddress = station_.Web().bindAddress;
  pollingPort_ = port;
  pollingBindAddress_ = options.bindAddress;
  polling_ = std::make_unique<CPollListener>(options, [this] { return alarmRunning_.load(); });
  polling_->SetMessageSink([this](const std::string& text, const std::string& caption, int seconds) {
    if (options_.portMessage) {
      options_.portMessage(text, caption, seconds);
    } else {
      ShowMessage(caption + ": " + text, kMbOk | kMbIconWarning, false);
    }
  });
  polling_->Start();
}

void CWebStation::StopPolling() {
  if (!polling_) return;
  polling_->Stop();
  polling_.reset();
}

void CWebStation::PollingFollowsBindAddress() {
  if (!polling_ || pollingBindAddress_ == station_.Web().bindAddress) return;
  StopPolling();
  StartPolling(pollingPort_);
}

void CWebStation::RunStarted() { FollowLiveFileSetting(true); }

void CWebStation::RunStopped() { FollowLiveFileSetting(false); }

void CWebStation::FollowLiveFileSetting(bool running) {
  // The web's live picture is made when a client asks; only the live picture file is written
  // without one, once a refresh interval while a run lasts.
  if (running && station_.Web().saveFile) {
    timers_.SetTimer(kWebImageTimer, station_.Web().refreshMs, [this] { WriteLiveFile(); });
  } else {
    timers_.KillTimer(kWebImageTimer);
  }
}

void CWebStation::WriteLiveFile() {
  const WebServerSettings& web = station_.Web();
  if (web.saveFile) producer_.WriteLiveFile(web.livePath);
}

void CWebStation::AfterPreferences(const Preferences& before, const PreferencesOutcome& outcome) {
  RefreshSettings();
  FollowLiveFileSetting(station_.Running());
  if (!outcome.accepted) {
    // New HTTP settings were stored all the same; a running server takes them up.
    if (outcome.webSettingsChanged && ServerRunning()) StartServer();
    PollingFollowsBindAddress();
    return;
  }
  const Preferences& now = station_.Prefs();
  if (before.polling && !now.polling) StopPolling();
  // A port changed while polling stays on waits for the next start.
  if (!before.polling && now.polling) StartPolling(before.pollingPort);
  PollingFollowsBindAddress();
  StopServer();
  if (now.webServer) StartServer();
}

void CWebStation::PublishStatus() {
  RemoteStatus status;
  status.running = station_.Running();
  status.alarmOn = station_.AlarmOn();
  status.onlyOnceUsed = station_.Alarm().alarmOnce && station_.Sequencer().OnceLatched() && station_.Running();
  // This station has no dial-up channel: the line is never up.
  status.dialUpConnected = false;
  CFramePipeline& pipeline = station_.Pipeline();
  status.detecting = pipeline.ThreadsStarted() && pipeline.Proc().motionEnabled.load() &&
                     pipeline.Proc().detecting.load();
  const auto& records = station_.Events().Records();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].Empty()) continue;
    status.eventImages[i] = records[i].Image();
    status.eventStamps[i] = records[i].Stamp();
  }
  alarmRunning_.store(station_.Sequencer().IsRunning() ? 1 : 0);
  std::lock_guard lock(statusMutex_);
  status_ = std::move(status);
}

RemoteStatus CWebStation::Status() const {
  std::lock_guard lock(statusMutex_);
  return status_;
}

void CWebStation::Run(RemoteCommand command) {
  // The connection thread only queues the command: its reply goes out first, and the station's
  // state is touched on the main thread alone.
  timers_.Post([self = std::weak_ptr<CWebStation*>(self_), command] {
    if (const auto web = self.lock()) (*web)->Carry(command);
  });
}

void CWebStation::Carry(RemoteCommand command) {
  if (!started_) return;
  switch (command) {
    case RemoteCommand::kDisconnectDialUp:
      // No dial-up line and no phone line to hang up or re-arm in this station.
      break;
    case RemoteCommand::kClearAlarm: station_.EndAlarm(false, true); break;
    case RemoteCommand::kClearOnceStatus: station_.Sequencer().ClearOnceLatch(); break;
    case RemoteCommand::kEnableDetection: station_.SetMotionDetection(true); break;
    case RemoteCommand::kDisableDetection: station_.SetMotionDetection(false); break;
    case RemoteCommand::kStartAlarm:
      if (station_.Running()) station_.RequestAlarm();
      break;
    case RemoteCommand::kStartMonitoring:
      station_.SetQuietStart();
      station_.StartMonitoring(false);
      break;
    case RemoteCommand::kStopWebServer:
      if (ServerRunning()) {
        StopServer();
        station_.Prefs().webServer = false;  // in memory only: the next start runs it again
      }
      break;
  }
  PublishStatus();
}

}  // namespace korvan
