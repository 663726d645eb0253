#pragma once
// The station's web side: the web server with its request dispatcher, the polling server, the
// remote logins, the access log, the live picture in memory and the live stream. It answers the
// dispatcher's questions about the station from a snapshot the main thread keeps up to date, and
// carries the remote commands out on the main thread. The station controller owns one and calls
// it at its steps. Main thread, except Status and Run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/timer_host.h"
#include "station/main_view.h"
#include "station/preferences.h"
#include "web/archive_listing.h"
#include "web/http_listener.h"
#include "web/listen_socket.h"
#include "web/live_stream_feed.h"
#include "web/login_table.h"
#include "web/mjpeg_stream.h"
#include "web/polling_server.h"
#include "web/remote_station.h"
#include "web/web_access_log.h"
#include "web/web_image_producer.h"
#include "web/web_request_dispatcher.h"

namespace korvan {

class CStationController;

// The web side's timers on the main window's host.
enum WebTimer : int {
  kLoginPurgeTimer = 9,    // every minute: drops the logins nobody renewed
  kAccessLogTimer = 677,   // every 10 s: writes the access log's pending lines
  kWebImageTimer = 1002,   // at the refresh period while a run is active: the live picture
};
inline constexpr std::uint32_t kLoginPurgeMs = 60000;
inline constexpr std::uint32_t kAccessLogFlushMs = 10000;

// Said when the web server's port needs the administrator: followed by the port.
inline constexpr const char* kPrivilegedPortMessage =
    "Port %d can only be opened by the system administrator on this computer. The station runs on "
    "without its web server; set \"Port\" of section \"HttpServer\" (HTTP Server Settings) to 1024 "
    "or above, for example 8080.";

// Whether binding `port` needs privileges that this process lacks: ports below
// `firstUnprivileged` (the system's setting) are the administrator's.
bool PortNeedsPrivilege(std::uint32_t port, std::uint32_t firstUnprivileged, bool privileged);

class CWebStation final : public IRemoteStation {
 public:
  struct Options {
    // Shows the port message for a few seconds (a timed box on the desktop, a line headless).
    TimedMessageSink portMessage;
    // Told on the main thread whenever the web server starts or stops.
    std::function<void(bool running)> serverChanged;
  };

  CWebStation(ITimerHost& timers, CStationController& station, Options options);
  ~CWebStation() override;
  CWebStation(const CWebStation&) = delete;
  CWebStation& operator=(const CWebStation&) = delete;

  // At start-up, once the settings, the event list and its pages are ready: the polling server
  // when it is on, the access log, the web server when it is on, and their timers.
  void Start();
  // The closing step: the servers stop (their clients are cut off), the live stream ends and the
  // access log is written with its stop line.
  void Stop();

  // A run has its first picture: the live picture is made at the refresh period from now on.
  void RunStarted();
  void RunStopped();

  // The Preferences dialog was closed: the polling server follows its switch, and after OK (or
  // when the HTTP settings changed) the web server is started again with the values now in force.
  void AfterPreferences(const Preferences& before, const PreferencesOutcome& outcome);
  // The settings the dispatcher and the servers read changed (a dialog stored new values).
  void RefreshSettings();
  // The station's state changed: the next status request sees it. The station calls it at every
  // change of what the status holds, so that nothing needs to look at it while nothing happens.
  void PublishStatus();

  bool StartServer();
  void StopServer();
  bool ServerRunning() const;
  // The port the web server listens on, 0 while it does not.
  std::uint16_t ServerPort() const;
  // The port the polling server listens on, 0 while it does not.
  std::uint16_t PollingPort() const {
    return polling_ != nullptr && polling_->IsListening() ? polling_->BoundPort() : 0;
  }
  // "http://<address>:<port>/index.html" of the running web server.
  std::string MainPageUrl() const;
  // The JPG archive's listing page on the running web server when the archives are published
  // ("PubArchived"); empty otherwise (the main window then opens the archive's directory).
  std::string ImagesPageUrl() const;

  CWebAccessLog& AccessLog() { return log_; }
  // Puts new access log settings in force, making the log's directory when logging is on.
  void SetAccessLogSettings(const WebAccessLogSettings& settings);

  // IRemoteStation: any thread.
  RemoteStatus Status() const override;
  void Run(RemoteCommand command) override;

 private:
  // "http://<address>:<port>/<page>" of the running web server.
  std::string PageUrl(const std::string& page) const;
  void StartPolling(std::uint32_t port);
  void StopPolling();
  // A polling server on another address than "BindAddress" now names starts again there.
  void PollingFollowsBindAddress();
  // The live picture file ("SaveFile"), on the refresh timer while a run lasts.
  void WriteLiveFile();
  // Arms the live picture file's timer while `running` and the file is wanted, else ends it.
  void FollowLiveFileSetting(bool running);
  void Carry(RemoteCommand command);
  void ReportPortError(const std::string& text, const std::string& caption, int seconds) const;
  WebAccessSettings AccessSettings() const;
  WebPageSources PageSources();

  ITimerHost& timers_;
  CStationController& station_;
  Options options_;

  CLoginTable logins_;
  CWebAccessLog log_;
  CWebImageProducer producer_;
  CMjpegBroadcaster broadcaster_;
  CLiveStreamFeed feed_;
  CWebRequestDispatcher dispatcher_;
  std::unique_ptr<CHttpListener> listener_;
  std::unique_ptr<CPollListener> polling_;
  // The port the polling server was asked for and the address it listens on.
  std::uint32_t pollingPort_ = 0;
  std::string pollingBindAddress_;
  // The alarm sequence's flag as the polling server's accept thread reads it.
  std::atomic<std::int32_t> alarmRunning_{0};

  mutable std::mutex statusMutex_;  // guards the status and the archive directories below
  RemoteStatus status_;
  std::string jpgRoot_, aviDirectory_, makerUrl_;
  bool started_ = false;
  // Posted commands hold a weak reference and do nothing once the web station is gone.
  std::shared_ptr<CWebStation*> self_ = std::make_shared<CWebStation*>(this);
};

}  // namespace korvan
