#pragma once
// The station controller (once called the main window dialog, CKorvanDlg): the main window's
// logic without the window. The run states, the clock that makes every time-driven decision, the
// alarm decision and its hold, and the start and stop of the frame pipeline. It owns every part
// of a camera's station and talks to its face through IMainView, so the desktop window, the
// headless station and the tests run the very same logic. Main window thread only; other threads
// reach it through the timer host's Post.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "alarm/alarm_log.h"
#include "alarm/alarm_sequencer.h"
#include "alarm/alarm_settings.h"
#include "archive/alarm_jpeg_saver.h"
#include "archive/archive_switches.h"
#include "archive/event_list.h"
#include "archive/events_page.h"
#include "archive/jpg_archive_settings.h"
#include "archive/space_guard.h"
#include "archive/video_log_driver.h"
#include "archive/video_recorder.h"
#include "capture/device_selector.h"
#include "detect/arming_countdown.h"
#include "image/image_stamp.h"
#include "notify/ftp_upload_channel.h"
#include "notify/mail_channel.h"
#include "pipeline/frame_pipeline.h"
#include "pipeline/live_frame.h"
#include "platform/message_bus.h"
#include "platform/timer_host.h"
#include "station/passwords.h"
#include "station/picture_watch.h"
#include "station/preferences.h"
#include "station/web_station.h"
#include "web/web_server_settings.h"

namespace korvan {

class ICaptureUi;
class IMainView;
class ITimerHost;

// Timers of the main window. The arming countdown (kCountdownTimerId) and the alarm JPEG saver
// (kAlarmJpegTimerId) number theirs in this namespace too.
enum MainTimer : int {
  kAlarmDecisionTimer = 100,    // every 50 ms while there is motion or an alarm request
  kAlarmHoldTimer = 101,        // the alarm margin
  kAutoStartTimer = 66,         // once, 50 ms after the window opened
  kSplashTimer = 678,           // once, 500 ms after the window opened
  kSecondPictureTimer = 1003,   // once, 1 s after an alarm began: the event's second picture
  kPictureWatchTimer = 1300,    // once, when the source of a run would count as silent
  // The space guard looks at the archives' disk every kSpaceGuardPeriodMs (kSpaceGuardTimerId,
  // 1310) from the window's opening to its closing.
};

inline constexpr std::uint32_t kAlarmDecisionMs = 50;
// The alarm sequencer numbers its timers like a window of its own: they live in this namespace
// of the host.
inline constexpr const char* kSequencerTimerScope = "sequencer";

// What the user is told about a silent source, once each time; a silent source never ends a run.
inline constexpr const char* kNoPicturesYetMessage =
    "The capture device delivers no pictures yet. Monitoring begins when the first picture comes.";
inline constexpr const char* kPicturesCameMessage =
    "The capture device delivers pictures. Monitoring has begun.";
inline constexpr const char* kPicturesStoppedMessage =
    "The capture device has stopped delivering pictures. Monitoring goes on.";
inline constexpr const char* kPicturesBackMessage = "The capture device delivers pictures again.";
// Followed by the reason, once an alarm.
inline constexpr const char* kPicturesLostMessage = "The alarm pictures cannot be saved";
// Once the pictures of an alarm that were being lost are saved again.
inline constexpr const char* kPicturesSavedAgainMessage = "The alarm pictures are saved again";
// Followed by the reason, in the alarm log.
inline constexpr const char* kEventPictureLostMessage = "The event picture cannot be saved";
// In the alarm log.
inline constexpr const char* kEventsPageLostMessage = "The events page cannot be written; the alarm adds no event";
inline constexpr const char* kEventsTemplateTooLongMessage =
    "The events template is longer than 10240 bytes and is not used";
inline constexpr const char* kEventsTemplateUnreadableMessage = "The events template cannot be read and is not used";

struct StationControllerOptions {
  ICaptureUi* captureUi = nullptr;         // parent of the device's dialogs
  ICountdownView* countdownView = nullptr;  // none: the countdown runs unseen
  bool liveView = false;                    // a live view exists to be fed
  bool headless = false;                    // alarm log lines also go to standard error
  CMessageBus* bus = nullptr;               // the process's bus when null
  std::span<const DeviceKind> deviceKinds = BuiltInDeviceKinds();
  // Told when an alarm begins (with its picture directory, "" without one) and when it ends.
  std::function<void(bool on, const std::string& pictureDir)> alarmChanged;
};

class CStationController {
 public:
  CStationController(ITimerHost& timers, IMainView& view, StationControllerOptions options);
  ~CStationController();
  CStationController(const CStationController&) = delete;
  CStationController& operator=(const CStationController&) = delete;

  // The opening sequence; false when the skin cannot be loaded (the station then ends).
  bool Initialise();
  // The closing sequence; the owner ends the process afterwards. Runs once.
  // Names each step of Close() as it begins, so that a step that never ends can be named.
  using StepNamer = std::function<void(const char* step)>;
  void Close(const StepNamer& enterStep = {});

  void StartMonitoring(bool showLive);
  void StopMonitoring();
  void EndAlarm(bool byUser, bool byRemote);
  void ToggleMotionDetection();
  // Switches motion detection on or off as the remote commands do: switching it on during a run
  // arms again, through an unseen countdown when one is configured.
  void SetMotionDetection(bool enabled);
  void ToggleLive();
  // A button of the window was clicked.
  void OnCommand(int id);
  // The live view was closed by its own close box.
  void OnLiveClosed();
  // The alarm settings window was closed.
  void OnAlarmSettingsClosed();

  // The timers' work, public for the view and for tests that drive it tick by tick.
  void AlarmDecisionTick();
  void AlarmHoldTick();
  // Brings the buttons in line with the run, the alarm and the processing thread's state.
  void UpdateButtonStates();

  bool Running() const { return running_; }
  bool Armed() const { return armed_; }
  bool AlarmOn() const { return alarmOn_; }
  bool LiveShown() const { return liveShown_; }
  // Running and waiting for the source's first picture.
  bool StartPending() const { return startPending_; }
  void RequestAlarm();
  bool AlarmRequested() const { return alarmRequest_; }
  void SetQuietStart() { quietStart_ = true; }
  const std::string& AlarmJpegDir() const { return jpegSaver_.Directory(); }

  CFramePipeline& Pipeline() { return pipeline_; }
  CDeviceSelector& Devices() { return devices_; }
  CAlarmSequencer& Sequencer() { return sequencer_; }
  CAlarmMailChannel& Mail() { return mail_; }
  CFtpUploadChannel& FtpUpload() { return ftpUpload_; }
  CAlarmLog& Log() { return log_; }
  CLiveFrame& LiveFrame() { return live_; }
  CImageStamp& Stamp() { return stamp_; }
  Preferences& Prefs() { return prefs_; }
  StationPasswords& Passwords() { return passwords_; }
  const AlarmSettings& Alarm() const { return alarm_; }
  JpgArchiveSettings& JpgArchive() { return jpg_; }
  ArchiveSwitches& Archive() { return archive_; }
  // The video log: its recorder (for "Empty AVI", the space guard and the player) and the
  // recording timer with the alarm steps.
  CAviRecorder& VideoLog() { return videoLog_; }
  CVideoLogDriver& VideoLogDriver() { return videoDriver_; }
  CEventList& Events() { return events_; }
  // The events pages of the web root; CurrentPage() may be read from any thread.
  const CEventsPages& EventsPages() const { return eventsPages_; }
  const WebServerSettings& Web() const { return web_; }
  // Reads the "HttpServer" section again after its dialog stored new values.
  void ReloadWebSettings();
  CWebStation& WebStation() { return webStation_; }
  CSpaceGuard& SpaceGuard() { return spaceGuard_; }
  // Puts the archive settings into effect after the Devices dialog or a settings dialog it opened
  // changed them: the switches, the JPG archive and the space guard read them again.
  void ReloadArchiveSettings();
  // The stamp and the logo as the "Image" section holds them now.
  void ReloadImageSettings();
  // Puts the sequencer's alarm settings into effect where they act outside it (the processing
  // thread's detection switch), after a load or after the alarm dialog changed them.
  void ApplyAlarmSettings();

 private:
  void LoadSettings();
  CWebStation::Options WebStationOptions();
  // The pipeline's news, on this thread.
  void OnPictureNotice();
  void OnStateNotice();
  // The device's first failure in a run was noted, or a search found the device.
  void OnDeviceNotice();
  // Starts the loops of the run on the device, whose frame size is known; false, with the run
  // stopped and the user told, when it cannot be grabbed at.
  bool BeginRun();
  void TellPicturesLost(const std::string& reason);
  void TellPicturesSavedAgain();
  // Has every stored value that a load replaces (out of its range) named in the alarm log and
  // on standard error.
  void ListenForOutOfRangeValues();
  // Posts `work` to this thread unless `queued` says it is posted already; the work clears it.
  void PostOnce(std::atomic<bool>& queued, void (CStationController::*work)());
  // Runs the decision timer unless it runs already.
  void WakeAlarmDecision();
  void PictureWatchTick();
  // Sets the picture watch's timer to when the source would count as silent.
  void ArmSilenceTimer();
  void ContinueStart();
  void ReportCaptureError();
  void StartArming();
  // Motion raises alarms from now on; the view is told.
  void Arm();
  // The alarm decision of one tick: begins an alarm, or holds it while motion lasts.
  void Decide();
  void BeginAlarm();
  void SecondPictureTick();
  // A new event with its picture in the web root, at an alarm's beginning.
  void AddEvent();
  void SaveEventPicture(const std::string& path);
  // The template and the start page of the events pages.
  void PrepareEventsPages();
  // The archive paths the space guard must leave alone.
  std::vector<std::string> ArchivesInUse() const;
  void AutoStartTick();
  void SetRunButtons();
  bool DeviceReady() const;

  ITimerHost& timers_;
  IMainView& view_;
  StationControllerOptions options_;
  CMessageBus& bus_;
  CTimerScope sequencerTimers_;

  CDeviceSelector devices_;
  CImageStamp stamp_;
  CLiveFrame live_;
  CFramePipeline pipeline_;
  CArmingCountdown countdown_;
  CAlarmJpegSaver jpegSaver_;
  CAlarmLog log_;
  // The notification channels outlive the sequencer that polls them: the FTP upload, the alarm
  // mail and the dial-up note.
  CFtpUploadChannel ftpUpload_;
  CAlarmMailChannel mail_;
  CDialUpMailChannel dialUpMail_{mail_};
  CAlarmSequencer sequencer_;
  CMessageSubscription clearAlarmMessage_;
  CPictureWatch pictureWatch_;
  // The video picture of the pipeline as the video log's frame source.
  class CVideoSource final : public IVideoFrameSource {
   public:
    explicit CVideoSource(CVideoPicture& picture) : picture_(picture) {}
    bool CopyNewest(CFrameImage& copy) override;

   private:
    CVideoPicture& picture_;
  };
  CVideoSource videoSource_{pipeline_.Video()};
  CAviRecorder videoLog_;
  CVideoLogDriver videoDriver_;

  Preferences prefs_;
  StationPasswords passwords_;
  // The sequencer holds the alarm settings; the controller reads them there.
  const AlarmSettings& alarm_ = sequencer_.Settings();
  JpgArchiveSettings jpg_;
  ArchiveSwitches archive_;
  WebServerSettings web_;
  CEventList events_;
  CEventsPages eventsPages_;
  CSpaceGuard spaceGuard_;

  bool initialised_ = false;
  bool closed_ = false;
  bool running_ = false;
  bool startPending_ = false;  // waiting for the first picture
  bool armed_ = false;
  bool alarmOn_ = false;
  bool quietStart_ = false;
  bool alarmRequest_ = false;
  bool liveShown_ = false;
  bool liveAtStop_ = false;  // the live view was open when the last run stopped
  bool previousMotion_ = false;
  bool seekingDevice_ = false;    // the run waits for a device that cannot be used yet
  bool deviceErrorTold_ = false;  // the run's device failure was told (or its open failure before)
  bool showLiveAtBegin_ = false;  // the run waiting for its device shows the live view once it starts
  std::int64_t motionBeganMs_ = 0;
  bool alarmMayStartAtBegin_ = false;  // the event decision of the current alarm
  bool decisionRunning_ = false;       // the decision timer is set
  // A notice of the pipeline is posted and has not run yet (set on the pipeline's threads).
  std::atomic<bool> pictureNoticeQueued_{false};
  std::atomic<bool> stateNoticeQueued_{false};
  std::atomic<bool> deviceNoticeQueued_{false};
  // Last: it reads every part above, and goes first.
  CWebStation webStation_;
  // Posted work holds a weak reference and does nothing once the controller is gone.
  std::shared_ptr<CStationController*> self_ = std::make_shared<CStationController*>(this);
};

}  // namespace korvan
