#include "station/station_controller.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "settings/out_of_range_notice.h"
#include "capture/capture_device.h"
#include "capture/capture_ui.h"
#include "detect/detection_settings.h"
#include "detect/week_schedule.h"
#include "station/main_view.h"
#include "platform/local_address.h"
#include "platform/timer_host.h"

namespace korvan {

namespace {

constexpr const char* kClearAlarmMessage = "Korvan Clear Alarm Message #CAM";
constexpr const char* kDialUpMessage = "Korvan Dial-up Message #CAM";
constexpr const char* kDialUpConnectedMessage = "Korvan Dial-up Connected Message #CAM";
constexpr const char* kCaption = "Tessaro 3.0 #CAM";
// Tips of buttons that wait for something else to end first.
constexpr const char* kStopMonitoringHint = "Stop monitoring first";
constexpr const char* kCloseAlarmSettingsHint = "Close the alarm settings first";
// The buttons the alarm settings window holds inactive while it is open.
constexpr int kHeldByAlarmSettings[] = {kButtonLive,  kButtonMotion,  kButtonStart,       kButtonLogs, kButtonClearAlarm,
                                        kButtonDevices, kButtonPreferences, kButtonSound, kButtonStatus};

std::string ResolvedMessageName(const char* name) {
  return ResolveCameraSuffix(name, App().cameraIndex);
}

}  // namespace

CStationController::CStationController(ITimerHost& timers, IMainView& view, StationControllerOptions options)
    : timers_(timers),
      view_(view),
      options_(options),
      bus_(options.bus != nullptr ? *options.bus : CMessageBus::Process()),
      sequencerTimers_(timers.Scope(kSequencerTimerScope)),
      devices_(options.deviceKinds),
      pipeline_(options.captureUi, stamp_, options.liveView ? &live_ : nullptr, timers.Clock()),
      countdown_(timers, options.countdownView),
      jpegSaver_(timers, pipeline_.Frames()),
      log_(timers.Clock()),
      sequencer_(sequencerTimers_, log_),
      videoLog_(timers.Clock(), [this](const std::string& line) { log_.Append(line); }),
      videoDriver_(timers, videoLog_),
      events_(web_.webRoot, App().cameraIndex),
      eventsPages_(web_.webRoot, App().cameraIndex),
      spaceGuard_(timers, [this](const std::string& line) { log_.Append(line); }),
      webStation_(timers, *this, WebStationOptions()) {
  pipeline_.SetNotices({[this] { PostOnce(pictureNoticeQueued_, &CStationController::OnPictureNotice); },
                        [this] { PostOnce(stateNoticeQueued_, &CStationController::OnStateNotice); },
                        [this] { PostOnce(deviceNoticeQueued_, &CStationController::OnDeviceNotice); }});
  jpegSaver_.SetFailureListener([this](const std::string& reason) {
    TellPicturesLost(reason);
    // A picture that could not be written may mean a full disk: look at once.
    spaceGuard_.Check();
  });
  jpegSaver_.SetResumeListener([this] { TellPicturesSavedAgain(); });
  spaceGuard_.SetProtectedPaths([this] { return ArchivesInUse(); });
  countdown_.SetDoneListener([this] { view_.Armed(); });
  spaceGuard_.SetSavingChanged(
      [this](bool allowed, const std::string& reason) { jpegSaver_.SetPaused(!allowed, reason); });
  AlarmChannels channels = sequencer_.Channels();
  channels.mail = &mail_;
  channels.notificationMail = &dialUpMail_;
  channels.ftp = &ftpUpload_;
  sequencer_.SetChannels(channels);
  // The web status says whether the sequence runs and whether the once latch is set.
  sequencer_.SetStateListener([this] { webStation_.PublishStatus(); });
  // The alarm mail names the station and, while the web server runs, where to watch it.
  sequencer_.SetStationInfoSource([this] {
    const bool serving = webStation_.ServerRunning();
    return AlarmStationInfo{serving, prefs_.pcName, GetLocalAddress(),
                            serving ? static_cast<int>(webStation_.ServerPort()) : static_cast<int>(web_.port)};
  });
}

std::vector<std::string> CStationController::ArchivesInUse() const {
  std::vector<std::string> paths;
  if (std::string open = videoLog_.OpenFilePath(); !open.empty()) paths.push_back(std::move(open));
  if (jpegSaver_.Saving()) paths.push_back(jpegSaver_.Directory());
  return paths;
}

// In the alarm log (which a headless station echoes on standard error) and, with a window, in a
// message: an alarm whose pictures are lost must not look like one that saved them.
void CStationController::TellPicturesLost(const std::string& reason) {
  const std::string text = Translate(kPicturesLostMessage) + ": " + reason;
  log_.Append(text);
  if (!options_.headless) view_.Notify(text);
}

void CStationController::TellPicturesSavedAgain() {
  const std::string text = Translate(kPicturesSavedAgainMessage);
  log_.Append(text);
  if (!options_.headless) view_.Notify(text);
}

CWebStation::Options CStationController::WebStationOptions() {
  CWebStation::Options web;
  if (options_.captureUi != nullptr) {
    web.portMessage = [this](const std::string& text, const std::string& caption, int seconds) {
      options_.captureUi->ShowTimedMessage(text, caption, seconds);
    };
  }
  web.serverChanged = [this](bool running) { view_.SetButtonInactive(kButtonMainPage, !running); };
  return web;
}

CStationController::~CStationController() {
  SetOutOfRangeListener({});
  Close();
  sequencer_.SetStateListener({});  // the web station goes first
}

void CStationController::ListenForOutOfRangeValues() {
  // Settings may be loaded on any thread; the alarm log belongs to this one.
  SetOutOfRangeListener([this, self = std::weak_ptr<CStationController*>(self_)](const OutOfRangeValue& value) {
    const std::string text = DescribeOutOfRange(value);
    // A station without a window has its alarm log echoed there already.
    if (!options_.headless) std::fprintf(stderr, "korvan: %s\n", text.c_str());
    timers_.Post([self, text] {
      if (const auto controller = self.lock()) (*controller)->log_.Append(text);
    });
  });
}

bool CStationController::Initialise() {
  // The three messages of this camera; only the clear-alarm one has work here, the dial-up
  // ones belong to the dial-up channel.
  clearAlarmMessage_ = bus_.Subscribe(bus_.RegisterMessage(ResolvedMessageName(kClearAlarmMessage)),
                                      [this](MessageWParam, MessageLParam) -> MessageResult {
                                        if (running_) StopMonitoring();
                                        return 0;
                                      });
  bus_.RegisterMessage(ResolvedMessageName(kDialUpMessage));
  sequencer_.SubscribeDialUpMessages(bus_);
  bus_.RegisterMessage(ResolvedMessageName(kDialUpConnectedMessage));

  if (!view_.LoadSkin()) {
    view_.CloseSplash();
    return false;
  }
  initialised_ = true;

  log_.SetFilePath(DefaultAlarmLogPath());
  log_.SetEchoToStderr(options_.headless);
  ListenForOutOfRangeValues();
  pipeline_.StartThreads(ScheduleFilePath(kDetectionScheduleFile));
  LoadSettings();
  view_.SetButtonInactive(kButtonStart, !DeviceReady());
  // The settings report is not part of this station yet: its button stays inactive rather than
  // do nothing when clicked. The main page's follows the web server.
  for (int id : {kButtonMotion, kButtonLive, kButtonSound, kButtonClearAlarm, kButtonSettingsReport,
                 kButtonMainPage}) {
    view_.SetButtonInactive(id, true);
  }
  if (devices_.Device() != nullptr) pipeline_.ApplyFrameSize(*devices_.Device(), alarm_.smallImage);
  // The event list and its pictures live in the web root, a directory of the installation.
  events_.Load();
  PrepareEventsPages();
  webStation_.Start();
  spaceGuard_.Start();

  WakeAlarmDecision();
  UpdateButtonStates();
  timers_.SetTimer(kAutoStartTimer, 50, [this] { AutoStartTick(); });
  view_.SetCaption(ResolveCameraSuffix(kCaption, App().cameraIndex));
  timers_.SetTimer(kSplashTimer, 500, [this] {
    timers_.KillTimer(kSplashTimer);
    view_.CloseSplash();
  });
  return true;
}

void CStationController::LoadSettings() {
  devices_.LoadAndOpen(options_.captureUi);
  LoadPreferences(prefs_);
  LoadPasswords(passwords_);
  LoadProfileSchedule(*pipeline_.Detector().EditableSchedule(), App());
  AlarmSettings alarm;
  LoadAlarmSettings(alarm);
  sequencer_.SetSettings(alarm);
  ApplyAlarmSettings();
  MailSettings mail;
  LoadMailSettings(mail);
  mail_.SetSettings(mail);
  ftpUpload_.LoadSettings();
  // Without a compressor file the default compressor (Motion-JPEG) records.
  videoLog_.LoadLog();
  videoLog_.SetFrameSource(&videoSource_);
  ReloadImageSettings();
  LoadWebServerSettings(web_);
  ReloadArchiveSettings();
}

void CStationController::ReloadImageSettings() {
  ImageSettings image;
  LoadImageSettings(image);
  stamp_.SetSettings(image);
  if (image.overlayEnable) stamp_.LoadLogo();
}

void CStationController::ReloadArchiveSettings() {
  LoadArchiveSwitches(archive_);
  LoadJpgArchiveSettings(jpg_);
  spaceGuard_.SetArchives(jpg_.dir, videoLog_.Directory());
  spaceGuard_.SetKeepFreePercent(archive_.keepFreePercent);
  videoDriver_.SetEnabled(archive_.aviEnable);
  webStation_.RefreshSettings();
}

void CStationController::ReloadWebSettings() {
  LoadWebServerSettings(web_);
  webStation_.RefreshSettings();
}

void CStationController::ApplyAlarmSettings() {
  if (pipeline_.ThreadsStarted()) pipeline_.Proc().detectionEnabled.store(alarm_.enableMotion);
}

// A device that failed to open but may still come (a camera not plugged in yet) can be started:
// the run waits for it. During a run the device belongs to the capture thread, which may be
// opening it, so it is not asked.
bool CStationController::DeviceReady() const {
  return running_ || devices_.IsReady() || devices_.MayComeLater();
}

void CStationController::Close(const StepNamer& enterStep) {
  if (closed_ || !initialised_) return;
  const auto step = [&enterStep](const char* name) {
    if (enterStep) enterStep(name);
  };
  // A run ends as a stop ends it: an alarm within it is told to have ended, and the sequence is
  // terminated with its lines in the alarm log.
  step("stopping monitoring");
  if (running_) StopMonitoring();
  step("stopping the web and polling servers");
  webStation_.Stop();
  closed_ = true;
  for (int id : std::initializer_list<int>{kAlarmDecisionTimer, kAutoStartTimer, kSplashTimer, kAlarmHoldTimer,
                 kPictureWatchTimer, kSecondPictureTimer, kVideoLogTimerId}) {
    timers_.KillTimer(id);
  }
  decisionRunning_ = false;
  countdown_.Cancel();
  spaceGuard_.Stop();
  step("saving the event list");
  events_.Save();
  step("stopping the alarm pictures");
  jpegSaver_.StopAlarmSaving();
  running_ = alarmOn_ = startPending_ = false;
  step("ending the capture and detection threads");
  pipeline_.EndThreads();
  clearAlarmMessage_.Reset();
}

void CStationController::StartMonitoring(bool showLive) {
  if (!DeviceReady() || running_ || closed_) return;
  // A live view that was open when the last run stopped comes back with the next one.
  showLive = showLive || liveAtStop_;
  view_.SetButtonAlternate(kButtonStart, true);
  view_.SetButtonAlternate(kButtonMotion, false);
  pipeline_.Proc().motionEnabled.store(true);
  armed_ = false;
  previousMotion_ = false;
  running_ = true;
  SetRunButtons();
  CCaptureDevice& device = *devices_.Device();
  // A device that tells its size only when asked (most do) is asked here, as it answers at once
  // when it is there. One that cannot be used yet (not opened, or no frame size: a camera not
  // plugged in, a network camera that is down) is sought on the capture thread with growing
  // pauses, and the run begins when it is found. Its open failure was told when it was opened.
  if (device.IsReady() && (device.GetWidth() <= 0 || device.GetHeight() <= 0)) {
    device.RefreshFormat(options_.captureUi);
    pipeline_.ApplyFrameSize(device, alarm_.smallImage);
  }
  deviceErrorTold_ = !device.IsReady();
  seekingDevice_ = !device.IsReady() || device.GetWidth() <= 0 || device.GetHeight() <= 0;
  showLiveAtBegin_ = showLive;
  const std::uint32_t frameIntervalMs = device.ExpectedFrameIntervalMs();  // before the capture thread has it
  if (seekingDevice_) {
    if (!pipeline_.SeekDevice(device)) {
      StopMonitoring();
      return;
    }
  } else if (!BeginRun()) {
    return;
  }
  // The rest of the start waits for the first picture, without holding up this thread, for as
  // long as the source takes: how long a wait is normal follows the source's own pace.
  startPending_ = true;
  pictureWatch_.Begin(timers_.NowMs(), frameIntervalMs);
  ArmSilenceTimer();
  UpdateButtonStates();
}

bool CStationController::BeginRun() {
  PipelineRun run;
  run.showLive = showLiveAtBegin_;
  run.keepPreAlarm = archive_.jpgEnable && jpg_.keepPreAlarm;
  run.archive = jpg_;
  run.recordVideo = videoDriver_.Enabled();
  if (!pipeline_.BeginPipeline(*devices_.Device(), run)) {
    const bool noFrameSize = pipeline_.ThreadsStarted() && !pipeline_.HasFrameSize();
    StopMonitoring();
    liveAtStop_ = showLiveAtBegin_;  // still wanted by the next start
    if (noFrameSize) ReportCaptureError();
    return false;
  }
  if (showLiveAtBegin_) {
    liveShown_ = true;
    view_.ShowLive(true, pipeline_.FrameWidth(), pipeline_.FrameHeight());
    view_.SetButtonInactive(kButtonLive, true);
  }
  return true;
}

void CStationController::OnDeviceNotice() {
  if (!running_ || closed_) return;  // a search or run that has ended since
  CCaptureThread& capture = pipeline_.Capture();
  // The first failure of the run is told once, with the camera and its cause; the tries that
  // follow are silent.
  if (const std::string problem = capture.FirstProblem(); !problem.empty() && !deviceErrorTold_) {
    deviceErrorTold_ = true;
    ShowCaptureDeviceError(options_.captureUi, problem);
    if (!running_) return;  // stopped while the message waited for the user
  }
  if (!seekingDevice_ || capture.LoopRunning() || !capture.DeviceFound()) return;
  seekingDevice_ = false;
  // The device may have come with another size than it had before: the pictures follow it.
  pipeline_.ApplyFrameSize(*devices_.Device(), alarm_.smallImage);
  if (BeginRun()) UpdateButtonStates();
}

void CStationController::PostOnce(std::atomic<bool>& queued, void (CStationController::*work)()) {
  if (queued.exchange(true)) return;
  timers_.Post([self = std::weak_ptr<CStationController*>(self_), &queued, work] {
    const auto controller = self.lock();
    if (!controller) return;
    queued.store(false);
    ((*controller)->*work)();
  });
}

void CStationController::OnPictureNotice() {
  if (running_) PictureWatchTick();
}

void CStationController::OnStateNotice() {
  if (closed_) return;  // the last run's end, told after the close
  UpdateButtonStates();
  if (pipeline_.ThreadsStarted() && pipeline_.Proc().motionHold.load() > 0) WakeAlarmDecision();
}

void CStationController::ArmSilenceTimer() {
  const std::optional<std::int64_t> due = pictureWatch_.SilenceDueMs();
  if (!due) {
    timers_.KillTimer(kPictureWatchTimer);
    return;
  }
  const std::int64_t wait = std::max<std::int64_t>(*due - timers_.NowMs(), 0);
  timers_.SetTimer(kPictureWatchTimer, static_cast<std::uint32_t>(std::min<std::int64_t>(wait, UINT32_MAX)),
                   [this] {
                     timers_.KillTimer(kPictureWatchTimer);
                     PictureWatchTick();
                   });
}

void CStationController::PictureWatchTick() {
  // Every message comes last: on the desktop it waits for the user, and this timer goes on
  // meanwhile.
  const bool silenceTold = pictureWatch_.Silent();
  switch (pictureWatch_.Look(timers_.NowMs(), pipeline_.PicturesDelivered())) {
    case CPictureWatch::Change::kNone:
      break;
    case CPictureWatch::Change::kFirstPicture:
      startPending_ = false;
      ContinueStart();
      if (silenceTold) view_.Notify(kPicturesCameMessage);
      break;
    case CPictureWatch::Change::kSilent:
      if (!startPending_) {
        // The motion of the last picture is old news: an alarm may now end by its margin.
        pipeline_.Proc().motionHold.store(0);
      }
      view_.Notify(startPending_ ? kNoPicturesYetMessage : kPicturesStoppedMessage);
      break;
    case CPictureWatch::Change::kBack:
      view_.Notify(kPicturesBackMessage);
      break;
  }
  // A message may have waited for the user while the run ended.
  if (running_) ArmSilenceTimer();
}

void CStationController::ReportCaptureError() {
  // The device gives no frame size to grab at: the message of a device that cannot be opened.
  ShowCaptureDeviceError(options_.captureUi, devices_.Problem().Line());
}

void CStationController::ContinueStart() {
  videoDriver_.RunStarts(pipeline_.FrameWidth(), pipeline_.FrameHeight());
  // The remote archive joins here once it exists.
  webStation_.RunStarted();
  if (!alarm_.screenSaverTrigger) StartArming();
  quietStart_ = false;
}

void CStationController::StartArming() {
  CProcThread& proc = pipeline_.Proc();
  if (alarm_.downcount && proc.detectionEnabled.load() && proc.motionEnabled.load()) {
    countdown_.Start(static_cast<int>(alarm_.downTime), armed_, !view_.InTray() && !quietStart_);
  } else {
    Arm();
  }
}

void CStationController::Arm() {
  armed_ = true;
  view_.Armed();
}

void CStationController::SetRunButtons() {
  for (int id : {kButtonLogs, kButtonPreferences, kButtonAlarm, kButtonDevices}) {
    view_.SetButtonInactive(id, running_);
    view_.SetButtonHint(id, running_ ? kStopMonitoringHint : "");
  }
  view_.SetButtonInactive(kButtonMotion, !running_);
  view_.SetButtonInactive(kButtonLive, !running_ || liveShown_);
  view_.SetButtonInactive(kButtonClearAlarm, true);
}

void CStationController::StopMonitoring() {
  if (!DeviceReady() || !running_) return;
  view_.SetButtonAlternate(kButtonStart, false);
  countdown_.Cancel();
  running_ = false;
  seekingDevice_ = false;
  if (alarmOn_ && options_.alarmChanged) options_.alarmChanged(false, std::string());
  alarmOn_ = false;
  startPending_ = false;
  armed_ = false;
  for (int id : {kAlarmHoldTimer, kPictureWatchTimer, kSecondPictureTimer}) timers_.KillTimer(id);
  jpegSaver_.StopAlarmSaving();
  liveAtStop_ = liveShown_;
  if (liveShown_) {
    liveShown_ = false;
    view_.ShowLive(false, 0, 0);
  }
  SetRunButtons();
  UpdateButtonStates();
  view_.SetButtonInactive(kButtonLive, true);
  videoDriver_.RunStops();
  webStation_.RunStopped();
  pipeline_.HaltPipeline();
  sequencer_.TerminateAlarm(1, 1, 1);
}

void CStationController::RequestAlarm() {
  alarmRequest_ = true;
  WakeAlarmDecision();
}

void CStationController::WakeAlarmDecision() {
  if (decisionRunning_ || closed_) return;
  decisionRunning_ = true;
  timers_.SetTimer(kAlarmDecisionTimer, kAlarmDecisionMs, [this] { AlarmDecisionTick(); });
}

void CStationController::AlarmDecisionTick() {
  Decide();
  // Nothing left to follow: the timer rests until motion begins or an alarm is requested.
  const bool motion = pipeline_.ThreadsStarted() && pipeline_.Proc().motionHold.load() > 0;
  if (!alarmRequest_ && !motion && !previousMotion_) {
    timers_.KillTimer(kAlarmDecisionTimer);
    decisionRunning_ = false;
  }
}

void CStationController::Decide() {
  if (!armed_ || !running_) return;
  const bool previous = previousMotion_;
  const bool motion = pipeline_.Proc().motionHold.load() > 0;
  previousMotion_ = motion;
  bool trigger = false;
  const std::int64_t now = timers_.NowMs();
  if (alarm_.minimum && motion) {
    if (previous && now - motionBeganMs_ >= alarm_.minimumLength) trigger = true;
    if (!previous) motionBeganMs_ = now;
  }
  if (alarmRequest_) trigger = true;
  if (!alarm_.minimum && motion) trigger = true;
  if (!alarmOn_ && trigger) BeginAlarm();
  if (alarmOn_ && (motion || alarmRequest_)) {
    alarmRequest_ = false;
    if (alarm_.marginType == kMarginAfterLastMotion) {
      timers_.SetTimer(kAlarmHoldTimer, alarm_.MarginPeriodMs(), [this] { AlarmHoldTick(); });
    }
  }
}

void CStationController::BeginAlarm() {
  alarmOn_ = true;
  std::optional<std::string> jpegDir;
  if (archive_.jpgEnable && !jpegSaver_.Saving()) {
    spaceGuard_.Check();  // the new alarm begins with room for its pictures
    CPreAlarmRing* ring = jpg_.keepPreAlarm ? &pipeline_.Ring() : nullptr;
    if (jpegSaver_.StartAlarmSaving(jpg_.dir, jpg_.saveRateMs, static_cast<int>(jpg_.quality), ring,
                                    [this](const std::string& path) { sequencer_.SetNewestPicture(path); })) {
      jpegDir = jpegSaver_.Directory();
    }
  } else if (archive_.jpgEnable) {
    jpegDir = jpegSaver_.Directory();
  }
  videoDriver_.AlarmBegins();
  timers_.SetTimer(kSecondPictureTimer, 1000, [this] { SecondPictureTick(); });
  // Decided once for the whole alarm: the second event picture follows the same answer even
  // when the sequence below sets the once latch.
  alarmMayStartAtBegin_ = sequencer_.AlarmMayStart() != 0;
  if (alarmMayStartAtBegin_) AddEvent();
  // The mail and the upload carry the page as it is now, under a name of its own.
  eventsPages_.CopyCurrentPage();
  sequencer_.StartAlarm(events_.NewestPicturePath(), eventsPages_.AlarmFiles(events_), jpegDir);
  if (options_.alarmChanged) options_.alarmChanged(true, jpegDir.value_or(std::string()));
  UpdateButtonStates();
}

void CStationController::PrepareEventsPages() {
  switch (eventsPages_.LoadTemplate()) {
    case EventsTemplateLoad::kTooLong: log_.Append(Translate(kEventsTemplateTooLongMessage)); break;
    case EventsTemplateLoad::kUnreadable: log_.Append(Translate(kEventsTemplateUnreadableMessage)); break;
    case EventsTemplateLoad::kLoaded:
    case EventsTemplateLoad::kMissing: break;
  }
  eventsPages_.WriteStartPage(events_);
}

void CStationController::AddEvent() {
  // The event joins the list only once the page that will show it can be written.
  const bool added = eventsPages_.WriteEventsPage(events_, [this] {
    events_.AddEvent(pipeline_.FrameWidth(), pipeline_.FrameHeight(), timers_.Clock().LocalNow());
    SaveEventPicture(events_.NewestPicturePath());
  });
  if (!added) log_.Append(Translate(kEventsPageLostMessage));
}

void CStationController::SecondPictureTick() {
  timers_.KillTimer(kSecondPictureTimer);
  const EventRecord* newest = events_.Newest();
  if (!alarmMayStartAtBegin_ || newest == nullptr) return;
  SaveEventPicture(events_.WebRoot() + SecondEventPictureName(newest->id, App().cameraIndex));
}

void CStationController::SaveEventPicture(const std::string& path) {
  std::string error;
  if (!pipeline_.SaveStillImage(path, static_cast<int>(web_.jpegQuality), &error)) {
    log_.Append(Translate(kEventPictureLostMessage) + ": " + error);
  }
}

void CStationController::AlarmHoldTick() {
  // The timer keeps its period; it only has to decide whether the alarm is over.
  if (sequencer_.HoldsAlarm() || pipeline_.Proc().motionHold.load() > 0) return;
  EndAlarm(false, false);
}

void CStationController::EndAlarm(bool byUser, bool byRemote) {
  if (pipeline_.ThreadsStarted()) pipeline_.Proc().motionHold.store(0);
  if (alarmOn_ && options_.alarmChanged) options_.alarmChanged(false, std::string());
  alarmOn_ = false;
  timers_.KillTimer(kAlarmHoldTimer);
  videoDriver_.AlarmEnds();
  jpegSaver_.StopAlarmSaving();
  if (byUser || byRemote) {
    sequencer_.TerminateAlarm(1, 1, byRemote ? 0 : 1);
  } else {
    sequencer_.TerminateAlarm(0, 1, 0);
  }
  UpdateButtonStates();
}

void CStationController::ToggleMotionDetection() {
  CProcThread& proc = pipeline_.Proc();
  const bool enabled = !proc.motionEnabled.load();
  proc.motionEnabled.store(enabled);
  view_.SetButtonAlternate(kButtonMotion, !enabled);
  webStation_.PublishStatus();
  if (enabled) {
    armed_ = false;
    if (alarm_.downcount) {
      countdown_.Start(static_cast<int>(alarm_.downTime), armed_, !view_.InTray());
    } else {
      Arm();
    }
  }
}

void CStationController::SetMotionDetection(bool enabled) {
  if (!pipeline_.ThreadsStarted() || closed_) return;
  pipeline_.Proc().motionEnabled.store(enabled);
  view_.SetButtonAlternate(kButtonMotion, !enabled);
  webStation_.PublishStatus();
  if (!enabled || !running_) return;
  armed_ = false;
  if (alarm_.downcount) {
    countdown_.Start(static_cast<int>(alarm_.downTime), armed_, false);
  } else {
    Arm();
  }
}

void CStationController::ToggleLive() {
  if (!running_) return;
  liveShown_ = !liveShown_;
  pipeline_.SetPreviewVisible(liveShown_);
  view_.ShowLive(liveShown_, pipeline_.FrameWidth(), pipeline_.FrameHeight());
  view_.SetButtonInactive(kButtonLive, liveShown_);
}

void CStationController::OnLiveClosed() {
  if (liveShown_) ToggleLive();
}

void CStationController::UpdateButtonStates() {
  // What the buttons show, the web status says: both follow the same changes.
  webStation_.PublishStatus();
  view_.SetButtonInactive(kButtonSound, true);  // no sound plays without a sound channel
  view_.SetButtonInactive(kButtonClearAlarm, !alarmOn_);
  view_.SetButtonOn(kButtonStatus, alarmOn_);
  if (!running_) return;
  const CProcThread& proc = pipeline_.Proc();
  if (!proc.detecting.load()) {
    view_.SetButtonInactive(kButtonMotion, true);
    view_.SetButtonAlternate(kButtonMotion, true);
  } else {
    view_.SetButtonInactive(kButtonMotion, false);
    view_.SetButtonAlternate(kButtonMotion, !proc.motionEnabled.load());
  }
}

void CStationController::AutoStartTick() {
  timers_.KillTimer(kAutoStartTimer);
  if (prefs_.autoStart && DeviceReady()) StartMonitoring(prefs_.autoLive && options_.liveView);
  if (prefs_.autoHide) view_.GoToTray();
  alarmRequest_ = prefs_.autoAlarming;
  if (alarmRequest_) WakeAlarmDecision();
}

void CStationController::OnCommand(int id) {
  switch (id) {
    case kButtonLive: ToggleLive(); break;
    case kButtonStart:
      if (running_) {
        StopMonitoring();
      } else {
        StartMonitoring(false);
      }
      break;
    case kButtonLogs: view_.ShowLogMenu(); break;
    case kButtonDevices:
      view_.RunDevices();
      ReloadArchiveSettings();
      if (devices_.Device() != nullptr) pipeline_.ApplyFrameSize(*devices_.Device(), alarm_.smallImage);
      view_.SetButtonInactive(kButtonStart, !DeviceReady());
      break;
    case kButtonPreferences: {
      const Preferences before = prefs_;
      const PreferencesOutcome outcome = view_.RunPreferences();
      webStation_.AfterPreferences(before, outcome);
      break;
    }
    case kButtonAlarm:
      for (int other : kHeldByAlarmSettings) {
        view_.SetButtonInactive(other, true);
        view_.SetButtonHint(other, kCloseAlarmSettingsHint);
      }
      view_.ShowAlarmSettings();
      break;
    case kButtonClearAlarm: EndAlarm(true, false); break;
    case kButtonMotion: if (running_) ToggleMotionDetection(); break;
    case kButtonMainPage:
      if (webStation_.ServerRunning()) view_.OpenMainPage(webStation_.MainPageUrl());
      break;
    default: break;
  }
}

bool CStationController::CVideoSource::CopyNewest(CFrameImage& copy) { return picture_.CopyNewest(copy); }

void CStationController::OnAlarmSettingsClosed() {
  for (int other : kHeldByAlarmSettings) view_.SetButtonHint(other, "");
  view_.SetButtonInactive(kButtonStatus, false);
  view_.SetButtonInactive(kButtonStart, !DeviceReady());
  SetRunButtons();
  UpdateButtonStates();
}

}  // namespace korvan
