#pragma once
// The notification sequence of an alarm: sound and "before" script, phone call, dial-up
// connection, FTP upload and mail (with follow-up pictures while the alarm lasts), then the
// "after" script; plus the periodic report to the central registration server. Everything runs
// on the timer host's thread; the channels work on threads of their own and are polled.
//
// Order: the phone step and the dial-up step start together with two modems ("AlarmType" 1);
// with one modem the dial-up step waits for the call to end. The FTP and mail steps start when
// dialling is over (at once without auto dial-up). The sequence is finished when the phone, FTP
// and mail steps have ended or were skipped, or when the alarm period is over.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alarm/alarm_channels.h"
#include "alarm/alarm_settings.h"
#include "platform/clock.h"
#include "platform/message_bus.h"

namespace korvan {

class CAlarmLog;
class ITimerHost;

// What the alarm mail says about the station.
struct AlarmStationInfo {
  bool httpRunning = false;
  std::string name;     // station name
  std::string address;  // the station's own address
  int httpPort = 80;
};

class CAlarmSequencer {
 public:
  enum TimerId : int {
    kPhoneTimer = 1001,
    kDialUpTimer = 1002,
    kFtpTimer = 1003,
    kMailTimer = 1004,
    kUploadFeedTimer = 1005,
    kContinuousMailTimer = 1006,
    kCompletionTimer = 1010,
    kReportTimer = 1200,
  };
  static constexpr std::uint32_t kPollMs = 100;
  static constexpr std::size_t kMaxFiles = 12;
  static constexpr std::size_t kMaxMailText = 500;

  // Sends one central-registration report saying whether an alarm runs.
  using Reporter = std::function<void(bool alarming)>;
  using StationInfoSource = std::function<AlarmStationInfo()>;
  // Told on the timers' thread whenever what others read of the sequencer may have changed:
  // whether it runs, the once latch and the settings.
  using StateListener = std::function<void()>;

  // Starts the report timer with 100 ms, so the station reports itself soon after start-up. The
  // mail's time is the wall time of `clock`, by default the timers' clock.
  CAlarmSequencer(ITimerHost& timers, CAlarmLog& log, AlarmChannels channels = {},
                  const IClock* clock = nullptr);
  ~CAlarmSequencer();
  CAlarmSequencer(const CAlarmSequencer&) = delete;
  CAlarmSequencer& operator=(const CAlarmSequencer&) = delete;

  void SetChannels(const AlarmChannels& channels) { channels_ = channels; }
  const AlarmChannels& Channels() const { return channels_; }
  void SetReporter(Reporter reporter) { reporter_ = std::move(reporter); }
  void SetStationInfoSource(StationInfoSource source) { stationInfo_ = std::move(source); }
  void SetStateListener(StateListener listener) { stateListener_ = std::move(listener); }

  const AlarmSettings& Settings() const { return settings_; }
  // Takes new settings (clamped to their ranges); the report period applies from the next
  // report, or at once after RestartReportTimer.
  void SetSettings(const AlarmSettings& settings);
  // Starts the report timer again with the period of the settings.
  void RestartReportTimer();

  // Begins the sequence for a new alarm: 1 accepted, 0 refused ("DisableAll", a sequence still
  // running, or the once latch). At most kMaxFiles web files are kept.
  int StartAlarm(const std::string& eventPicture, std::vector<std::string> files,
                 std::optional<std::string> jpegDirectory);
  // terminate = 0: the alarm period is over; stops the sound and the follow-up pictures and
  // lets the sequence finish on the next poll while running channels go on to their end.
  // terminate = 1: aborts every channel. handleDialUp / hangUp decide about the dial-up line.
  void TerminateAlarm(int terminate, int handleDialUp, int hangUp);
  // Ends the follow-up mails and the continuous upload of the current alarm.
  void StopContinuous();
  // 0 while "AlarmOnce" is on and an alarm was already accepted, else 1. No side effects.
  int AlarmMayStart() const;
  void ClearOnceLatch();
  bool OnceLatched() const { return onceLatch_; }
  void LogAlarmStep(std::string_view text);
  bool IsRunning() const { return running_; }
  // Whether the alarm must stay on for the sequence: it runs and a step other than the mail is
  // still busy. A mail on its way never holds the alarm: it ends by its own deadline, and its
  // outcome is logged when it comes.
  bool HoldsAlarm() const;
  // The newest picture saved in the alarm's JPEG directory, for follow-up mails and uploads.
  void SetNewestPicture(const std::string& path);
  // Stops the alarm sound (the main window's sound button).
  void StopSound();

  // The dial-up line came up: report at once.
  void OnDialUpConnected();
  // Mails the "connected" note through the notification sender.
  void SendDialUpMail();
  // Handles the dial-up channel's two messages, named with this station's camera suffix.
  void SubscribeDialUpMessages(CMessageBus& bus);

  int FollowUpCount() const { return followUps_; }

 private:
  void PollPhone();
  void PollDialUp();
  void HandOver();
  void PollFtp();
  void PollMail();
  // Logs the end of the mail that `mail` was sending: completed, or uncompleted with the reason.
  void LogMailOutcome(const IMailChannel& mail);
  void LogMailFailure(const IMailChannel& mail);
  void FeedUpload();
  void SendFollowUpMail();
  void PollCompletion();
  void Report();
  // Skips a step: counted as begun and ended.
  void Skip(bool& idle, int timerId);
  // A step that ended (or could not begin) with `outcome`'s log line.
  void StepEnded(bool& idle, int timerId, bool counted, const char* text);
  void StartDialUpAfterPhone();
  void Step(const char* text);
  std::string MailTime() const;
  std::string AlarmMailText() const;
  void StartTimer(int id, std::uint32_t ms, void (CAlarmSequencer::*poll)());
  void TellStateChanged() const;

  static bool On(const IAlarmChannelSwitch* channel) { return channel && channel->IsOn(); }

  ITimerHost& timers_;
  const IClock& clock_;
  CAlarmLog& log_;
  AlarmChannels channels_;
  AlarmSettings settings_;
  Reporter reporter_;
  StationInfoSource stationInfo_;
  StateListener stateListener_;

  bool running_ = false;
  bool onceLatch_ = false;
  bool phoneIdle_ = true;
  bool dialIdle_ = true;
  bool ftpIdle_ = true;
  bool mailIdle_ = true;
  // The mail of an earlier alarm is still on its way: this alarm's mail waits for the sender.
  bool earlierMail_ = false;
  bool handedOver_ = false;
  int started_ = 0;
  int finished_ = 0;
  int followUps_ = 0;
  bool abort_ = false;
  bool finishRequest_ = false;
  bool phoneBusy_ = false;
  bool mailContinuous_ = false;
  std::string eventPicture_;
  std::string newestForMail_;    // saved since the last follow-up mail; cleared when used
  std::string newestForUpload_;  // offered again until a newer one arrives
  std::vector<std::string> files_;
  std::optional<std::string> jpegDirectory_;
  CMessageSubscription dialUpMailMessage_;
  CMessageSubscription dialUpConnectedMessage_;
};

// Full paths of the "*.jpg" files (not directories) in `directory`, sorted by name.
std::vector<std::string> ListAlarmJpegs(const std::string& directory);

}  // namespace korvan
