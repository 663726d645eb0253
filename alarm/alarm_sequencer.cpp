/*
 * Runs one alarm as a chain of polled steps on the timer host: phone calls, then dial-up, then FTP
 * upload and mail side by side, and finally a completion check. Each step has a timer whose first
 * tick starts its channel and whose later ticks wait for it to end. started_ and finished_ count
 * only the phone, FTP and mail steps; dial-up just gates HandOver, which starts upload and mail.
 * Follow-up mails and upload pictures run on timers of their own and take the newest path given to
 * SetNewestPicture. A report timer runs for the object's whole life.
 */
#include "alarm/alarm_sequencer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "alarm/alarm_log.h"
#include "support/camera_suffix.h"
#include "support/messages.h"
#include "platform/timer_host.h"

namespace korvan {
namespace {

constexpr const char* kLogSection = "Alarm Settings";
constexpr const char* kMailSection = "EMailMsg";
constexpr const char* kMailTimeFormat = "%A, %B %d, %Y %H:%M:%S";
constexpr const char* kAlarmMailWithServer =
    "Alarm! Motion detected by Korvan at %s. Server's name: %s Please point to "
    "Http:\\\\%s:%d to see images.";
constexpr const char* kAlarmMailWithoutServer =
    "Alarm! Motion detected by Korvan at %s. Server's name: %s The HTTP server is not running, "
    "in this case you can't connect to the Korvan server.";
constexpr const char* kDialUpMailWithServer =
    "Dial-up connection estabilished at %s. Server's name: %s Server's IP: %s .";
constexpr const char* kDialUpMailWithoutServer =
    "Dial-up connection estabilished at %s. Server's name: %s Server's IP: %s . The HTTP server "
    "is not running, in this case you can't connect to the Korvan server.";
constexpr const char* kNextPicture = "Next picture...";
constexpr int kStepsCounted = 3;  // phone, FTP and mail

// printf into a string; the formats come from TranslateFormat, so their conversions are known.
template <typename... Args>
std::string Format(const std::string& format, Args... args) {
  // The first call only measures; the second writes into a buffer one byte larger for the
  // terminator, which resize then drops. A negative or zero size gives "".
  const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), args...);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void CutMailText(std::string& text) {
  if (text.size() <= CAlarmSequencer::kMaxMailText) return;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut falls on a character's first
  // byte: if the byte at the limit is the second of a two-byte character, end moves back one and
  // that whole character is dropped.
  std::size_t end = CAlarmSequencer::kMaxMailText;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

bool HasJpgExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".jpg";
}

}  // namespace

std::vector<std::string> ListAlarmJpegs(const std::string& directory) {
  std::vector<std::string> jpegs;
  std::error_code ec;
  // A missing or unreadable directory, or an error while iterating, ends the listing quietly with
  // what was found so far.
  for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code typeError;
    if (it->is_regular_file(typeError) && HasJpgExtension(it->path())) {
      jpegs.push_back(it->path().string());
    }
  }
  // The archive's names are local timestamps, so sorting by name puts the pictures in the order
  // they were taken.
  std::sort(jpegs.begin(), jpegs.end());
  return jpegs;
}

CAlarmSequencer::CAlarmSequencer(ITimerHost& timers, CAlarmLog& log, AlarmChannels channels,
                                 const IClock* clock)
    : timers_(timers), clock_(clock != nullptr ? *clock : timers.Clock()), log_(log), channels_(channels) {
  // Report re-arms this timer on every tick, so reporting goes on whether or not an alarm runs.
  StartTimer(kReportTimer, kPollMs, &CAlarmSequencer::Report);
}

CAlarmSequencer::~CAlarmSequencer() {
  // Each timer callback captures this, so all of them are killed before the object goes.
  for (int id : {kPhoneTimer, kDialUpTimer, kFtpTimer, kMailTimer, kUploadFeedTimer,
                 kContinuousMailTimer, kCompletionTimer, kReportTimer}) {
    timers_.KillTimer(id);
  }
}

void CAlarmSequencer::StartTimer(int id, std::uint32_t ms, void (CAlarmSequencer::*poll)()) {
  timers_.SetTimer(id, ms, [this, poll] { (this->*poll)(); });
}

void CAlarmSequencer::SetSettings(const AlarmSettings& settings) {
  settings_ = settings;
  ClampAlarmSettings(settings_);
  TellStateChanged();
}

void CAlarmSequencer::ClearOnceLatch() {
  onceLatch_ = false;
  TellStateChanged();
}

void CAlarmSequencer::TellStateChanged() const {
  if (stateListener_) stateListener_();
}

void CAlarmSequencer::RestartReportTimer() {
  // aliveTime is scaled by 1000 when idle and by 500 while running: aliveTime 60 reports every
  // 60000 ms, or every 30000 ms during an alarm.
  const std::uint32_t period = settings_.aliveTime * (running_ ? 500u : 1000u);
  StartTimer(kReportTimer, period, &CAlarmSequencer::Report);
}

// 0 only when "alarm once" is set and an alarm has started since the last ClearOnceLatch.
int CAlarmSequencer::AlarmMayStart() const { return settings_.alarmOnce && onceLatch_ ? 0 : 1; }

void CAlarmSequencer::Step(const char* text) { log_.Append(Translate(text, kLogSection)); }

void CAlarmSequencer::LogAlarmStep(std::string_view text) { log_.Append(text); }

int CAlarmSequencer::StartAlarm(const std::string& eventPicture, std::vector<std::string> files,
                                std::optional<std::string> jpegDirectory) {
  // Refuses without any side effect when everything is disabled, an alarm already runs or the
  // once-latch blocks it.
  if (settings_.disableAll || running_ || !AlarmMayStart()) return 0;

  // Every alarm begins from clean step states: nothing of an earlier sequence (counters,
  // a stale step timer, pictures) may leak into this one.
  for (int id : {kPhoneTimer, kDialUpTimer, kFtpTimer, kMailTimer}) timers_.KillTimer(id);
  // An alarm that ended by its margin may have left its mail on the way; it is not cut short.
  earlierMail_ = earlierMail_ || !mailIdle_;
  phoneIdle_ = dialIdle_ = ftpIdle_ = mailIdle_ = true;
  handedOver_ = false;
  started_ = finished_ = 0;
  followUps_ = 0;
  newestForMail_.clear();
  newestForUpload_.clear();
  running_ = true;
  // The short poll period makes this alarm's first report come within one tick.
  StartTimer(kReportTimer, kPollMs, &CAlarmSequencer::Report);
  if (settings_.alarmOnce) onceLatch_ = true;
  abort_ = false;
  finishRequest_ = false;

  jpegDirectory_ = std::move(jpegDirectory);
  if (On(channels_.sound)) channels_.sound->Play();

  if (files.size() > kMaxFiles) files.resize(kMaxFiles);
  files_ = std::move(files);
  eventPicture_ = eventPicture;
  Step("Start alarming...");
  phoneBusy_ = false;
  StartTimer(kCompletionTimer, kPollMs, &CAlarmSequencer::PollCompletion);

  if (On(channels_.scripts)) channels_.scripts->RunScript(true);

  // With dial-up off, its step starts at once and hands over immediately, so upload and mail run
  // alongside the phone calls; with two modems dialling also runs alongside the phone, while with
  // one modem it waits for StartDialUpAfterPhone.
  if (!On(channels_.dialUp)) StartTimer(kDialUpTimer, kPollMs, &CAlarmSequencer::PollDialUp);
  StartTimer(kPhoneTimer, kPollMs, &CAlarmSequencer::PollPhone);
  if (settings_.alarmType == kAlarmTypeTwoModems) {
    StartTimer(kDialUpTimer, kPollMs, &CAlarmSequencer::PollDialUp);
  }
  TellStateChanged();
  return 1;
}

// A skipped step counts as both started and finished, so the completion tally can still reach
// kStepsCounted.
void CAlarmSequencer::Skip(bool& idle, int timerId) {
  idle = true;
  timers_.KillTimer(timerId);
  ++started_;
  ++finished_;
}

// `counted` says whether started_ was already raised when the channel accepted the start.
void CAlarmSequencer::StepEnded(bool& idle, int timerId, bool counted, const char* text) {
  idle = true;
  timers_.KillTimer(timerId);
  // A step whose channel refused to start was never counted as begun.
  if (!counted) ++started_;
  ++finished_;
  Step(text);
}

// With one modem, this is where the dial-up step begins, once the phone step has ended, failed or
// been skipped.
void CAlarmSequencer::StartDialUpAfterPhone() {
  if (settings_.alarmType == kAlarmTypeOneModem && On(channels_.dialUp)) {
    StartTimer(kDialUpTimer, kPollMs, &CAlarmSequencer::PollDialUp);
  }
}

void CAlarmSequencer::PollPhone() {
  IPhoneAlarmChannel* phone = channels_.phone;
  if (phoneIdle_) {
    if (!On(phone) || abort_) {
      Skip(phoneIdle_, kPhoneTimer);
      StartDialUpAfterPhone();
      return;
    }
    if (!phone->StartCalling()) {
      StepEnded(phoneIdle_, kPhoneTimer, false, "Phone calling uncompleted!");
      phone->EnableAnswering();
      StartDialUpAfterPhone();
      return;
    }
    phoneBusy_ = true;
    ++started_;
    phoneIdle_ = false;
    Step("Start phone calling...");
    return;
  }
  if (!phone->IsFinished()) return;
  StartDialUpAfterPhone();
  StepEnded(phoneIdle_, kPhoneTimer, true,
            phone->Succeeded() ? "Phone calling completed." : "Phone calling uncompleted!");
  phone->EnableAnswering();
  phoneBusy_ = false;
}

void CAlarmSequencer::PollDialUp() {
  IDialUpChannel* dialUp = channels_.dialUp;
  // A refused or impossible Connect goes straight to HandOver, so upload and mail never wait on a
  // failed dial-up.
  if (dialIdle_) {
    if (On(dialUp) && !abort_ && dialUp->Connect()) {
      dialIdle_ = false;
      Step("Start ISP connecting...");
      return;
    }
    HandOver();
    return;
  }
  // IsDialIdle is true both when connected and when dialling gave up, so upload and mail start
  // either way.
  if (dialUp->IsDialIdle()) HandOver();
}

void CAlarmSequencer::HandOver() {
  dialIdle_ = true;
  timers_.KillTimer(kDialUpTimer);
  // With the phone and dial-up switches changed during a call, the dial-up step may be
  // started twice; upload and mail still begin only once per alarm.
  if (handedOver_) return;
  handedOver_ = true;
  StartTimer(kFtpTimer, kPollMs, &CAlarmSequencer::PollFtp);
  StartTimer(kMailTimer, kPollMs, &CAlarmSequencer::PollMail);
}

void CAlarmSequencer::PollFtp() {
  IFtpUploadChannel* ftp = channels_.ftp;
  if (ftpIdle_) {
    if (!On(ftp) || abort_) {
      Skip(ftpIdle_, kFtpTimer);
      return;
    }
    const IFtpUploadChannel::Options options = ftp->GetOptions();
    std::vector<std::string> jpegs;
    // Pictures go up only when the caller named a JPEG directory for this alarm and the channel's
    // option asks for them.
    if (jpegDirectory_ && options.lastAlarmJpegs) jpegs = ListAlarmJpegs(*jpegDirectory_);
    std::vector<std::string> web;
    if (options.webPageAndEvents) web = files_;
    if (!ftp->StartUpload(jpegs, web)) {
      StepEnded(ftpIdle_, kFtpTimer, false, "Uploading uncompleted!");
      return;
    }
    if (options.continuous) {
      // Reached only after the alarm period ended: the lists go up, no pictures follow.
      if (finishRequest_) {
        ftp->RequestStopContinuous();
      } else {
        StartTimer(kUploadFeedTimer, std::max<std::uint32_t>(options.continuousIntervalMs, 1),
                   &CAlarmSequencer::FeedUpload);
      }
    }
    ftpIdle_ = false;
    Step("Start FTP uploading...");
    // Counted only once the start was accepted; a refusal goes through StepEnded with counted
    // false instead.
    ++started_;
    return;
  }
  // A continuous upload goes on feeding pictures after its lists; the step counts as ended
  // then, so that the sequence does not run for as long as the alarm lasts.
  const bool done = ftp->IsDone();
  if (!done && !ftp->IsListDone()) return;
  // The feed timer stops only when the worker has ended; after the lists alone it keeps supplying
  // pictures.
  if (done) timers_.KillTimer(kUploadFeedTimer);
  StepEnded(ftpIdle_, kFtpTimer, true,
            ftp->Succeeded() ? "Uploading completed." : "Uploading uncompleted!");
}

std::string CAlarmSequencer::MailTime() const {
  // A result longer than the 128-byte buffer makes strftime return 0, which gives an empty string.
  const std::time_t now = std::chrono::system_clock::to_time_t(clock_.WallNow());
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  const std::size_t size = std::strftime(text, sizeof text, kMailTimeFormat, &local);
  return std::string(text, size);
}

std::string CAlarmSequencer::AlarmMailText() const {
  // Without a station-info callback the text is built from a default-constructed AlarmStationInfo.
  const AlarmStationInfo info = stationInfo_ ? stationInfo_() : AlarmStationInfo{};
  const std::string time = MailTime();
  std::string text =
      info.httpRunning
          ? Format(TranslateFormat(kAlarmMailWithServer, kMailSection), time.c_str(),
                   info.name.c_str(), info.address.c_str(), info.httpPort)
          : Format(TranslateFormat(kAlarmMailWithoutServer, kMailSection), time.c_str(),
                   info.name.c_str());
  CutMailText(text);
  return text;
}

void CAlarmSequencer::PollMail() {
  IMailChannel* mail = channels_.mail;
  if (mailIdle_) {
    if (!On(mail) || abort_) {
      // An off or aborted mail step also forgets a mail left from the previous alarm.
      earlierMail_ = false;
      Skip(mailIdle_, kMailTimer);
      return;
    }
    // A mail still sending from the previous alarm is waited for and its outcome logged before
    // this alarm's mail is sent, so the busy sender is not asked to send again.
    if (earlierMail_) {
      if (!mail->IsDone()) return;
      earlierMail_ = false;
      LogMailOutcome(*mail);
    }
    std::vector<std::string> pictures;
    if (!eventPicture_.empty()) pictures.push_back(eventPicture_);
    // The event picture goes with the first mail only.
    eventPicture_.clear();
    if (!mail->Send(AlarmMailText(), pictures, false)) {
      StepEnded(mailIdle_, kMailTimer, false, "Sending uncompleted!");
      LogMailFailure(*mail);
      return;
    }
    mailIdle_ = false;
    Step("Start sending mails...");
    ++started_;
    return;
  }
  if (!mail->IsDone()) return;
  // Ended by hand rather than through StepEnded, so the outcome line comes from LogMailOutcome,
  // which tells success from failure.
  ++finished_;
  mailIdle_ = true;
  timers_.KillTimer(kMailTimer);
  const IMailChannel::Options options = mail->GetOptions();
  // Follow-ups start only for a continuous channel with no finish requested; followUps_ restarts
  // at 0 for the series limit.
  if (options.continuous && !finishRequest_) {
    StartTimer(kContinuousMailTimer, std::max<std::uint32_t>(options.continuousIntervalMs, 1),
               &CAlarmSequencer::SendFollowUpMail);
    Step("Sending next pictures...");
    followUps_ = 0;
  }
  LogMailOutcome(*mail);
}

void CAlarmSequencer::LogMailOutcome(const IMailChannel& mail) {
  if (mail.Succeeded()) {
    Step("Sending completed.");
    return;
  }
  Step("Sending uncompleted!");
  LogMailFailure(mail);
}

void CAlarmSequencer::LogMailFailure(const IMailChannel& mail) {
  const std::string reason = mail.FailureReason();
  if (!reason.empty()) log_.Append(Translate("Mail not sent", kLogSection) + ": " + reason);
}

bool CAlarmSequencer::HoldsAlarm() const {
  if (!running_) return false;
  const bool mailPending = !mailIdle_ || earlierMail_;
  // finished_ at 2 with FTP and dial-up idle after the handover means phone and FTP have ended,
  // leaving only the mail.
  const bool othersEnded = finished_ == kStepsCounted - 1 && ftpIdle_ && dialIdle_ && handedOver_;
  // False when no alarm runs and when the only work left is a mail; true otherwise.
  return !(mailPending && othersEnded);
}

void CAlarmSequencer::FeedUpload() {
  IFtpUploadChannel* ftp = channels_.ftp;
  if (!ftp) {
    timers_.KillTimer(kUploadFeedTimer);
    return;
  }
  if (abort_) {
    ftp->RequestStopContinuous();
    timers_.KillTimer(kUploadFeedTimer);
    return;
  }
  if (ftp->IsDone()) {  // the worker ended on its own; nothing takes pictures any more
    timers_.KillTimer(kUploadFeedTimer);
    return;
  }
  // Feeds only an empty slot; newestForUpload_ is kept, so the same path is offered at later empty
  // slots until SetNewestPicture names another.
  if (ftp->NextPictureEmpty() && !newestForUpload_.empty()) {
    ftp->SetNextPicture(newestForUpload_);
  }
}

void CAlarmSequencer::SendFollowUpMail() {
  IMailChannel* mail = channels_.mail;
  if (abort_ || !mail) {
    timers_.KillTimer(kContinuousMailTimer);
    Step("Stop continuous sending.");
    return;
  }
  // Waits until the previous mail has ended and a picture has arrived since the last accepted
  // send, which clears newestForMail_.
  if (!mail->IsDone() || newestForMail_.empty()) return;
  const IMailChannel::Options options = mail->GetOptions();
  // With seriesMax 3 the series stops at the first ready tick after three follow-ups; seriesMax 0
  // stops it before any.
  if (options.seriesLimit && followUps_ >= static_cast<int>(options.seriesMax)) {
    timers_.KillTimer(kContinuousMailTimer);
    Step("Stop continuous sending.");
    return;
  }
  // A picture the sender refused stays for the next try.
  if (!mail->Send(Translate(kNextPicture, kMailSection), {newestForMail_}, true)) return;
  newestForMail_.clear();
  ++followUps_;
}

void CAlarmSequencer::StopContinuous() {
  // KillTimer's result tells whether that timer was running, so the line is logged and the FTP
  // worker asked to stop only for a series in progress.
  if (timers_.KillTimer(kContinuousMailTimer)) Step("Stop continuous sending.");
  if (timers_.KillTimer(kUploadFeedTimer) && channels_.ftp) channels_.ftp->RequestStopContinuous();
}

void CAlarmSequencer::PollCompletion() {
  // All three counted steps must have begun and ended with FTP idle; a finish request ends the
  // sequence at the next tick regardless, while busy channels run on.
  const bool stepsDone = started_ == kStepsCounted && finished_ == kStepsCounted && ftpIdle_;
  if (!stepsDone && !finishRequest_) return;
  started_ = finished_ = 0;
  IDialUpChannel* dialUp = channels_.dialUp;
  // Only a connected line set to drop after alarming is let go here, and without force.
  if (dialUp && dialUp->IsConnected() &&
      dialUp->GetDisconnectType() == IDialUpChannel::DisconnectType::kAfterAlarmingFinished) {
    Step("ISP disconnected.");
    dialUp->Disconnect(false);
  }
  Step("Alarming finished!");
  if (!abort_ && On(channels_.scripts)) channels_.scripts->RunScript(false);
  running_ = false;
  timers_.KillTimer(kCompletionTimer);
  if (channels_.phone) channels_.phone->AlarmFinished();
  TellStateChanged();
}

void CAlarmSequencer::StopSound() {
  if (channels_.sound) channels_.sound->Stop();
}

void CAlarmSequencer::TerminateAlarm(int terminate, int handleDialUp, int hangUp) {
  StopSound();
  // A soft end: PollCompletion finishes the sequence at its next tick.
  if (terminate == 0) {
    finishRequest_ = true;
    // The alarm is over: no more follow-up pictures, although channels still busy with the
    // alarm's own mail or upload go on to their end.
    StopContinuous();
    return;
  }
  // The termination lines belong to a sequence that runs; a stop with none says nothing.
  const bool sequenceRuns = running_;
  if (sequenceRuns) Step("Start terminate alarming!");
  abort_ = true;
  // hangUp forces the line down; otherwise a line that is not connected or is kept by remote
  // control is left, and any other is dropped normally.
  if (handleDialUp && channels_.dialUp) {
    IDialUpChannel* dialUp = channels_.dialUp;
    const bool connected = dialUp->IsConnected();
    if (hangUp) {
      if (connected) Step("ISP disconnected.");
      dialUp->Disconnect(true);
    } else if (!connected || dialUp->GetDisconnectType() ==
                                 IDialUpChannel::DisconnectType::kViaRemoteControl) {
      Step("ISP keep alive!");
    } else {
      Step("ISP disconnected.");
      dialUp->Disconnect(false);
    }
  }
  if (phoneBusy_ && channels_.phone) channels_.phone->HangUp();
  if (channels_.mail) channels_.mail->StopRequest();
  // StopUpload waits for the worker to end, so this call blocks the timer thread for that long.
  if (channels_.ftp) channels_.ftp->StopUpload();
  running_ = false;
  if (sequenceRuns) Step("Alarming terminated!");
  TellStateChanged();
}

void CAlarmSequencer::SetNewestPicture(const std::string& path) {
  // Two copies, because follow-up mail clears its own after sending while the upload feed keeps
  // its own.
  newestForMail_ = path;
  newestForUpload_ = path;
}

void CAlarmSequencer::Report() {
  // Re-armed first, so the period follows the current running_ state even when nothing is
  // reported.
  RestartReportTimer();
  if (!settings_.sendIp || settings_.korvanUrl.empty() || !reporter_) return;
  // An idle station reports only with sendAlways set; the reporter is told whether an alarm runs.
  if (running_ || settings_.sendAlways) reporter_(running_);
}

void CAlarmSequencer::OnDialUpConnected() {
  StartTimer(kReportTimer, kPollMs, &CAlarmSequencer::Report);
}

void CAlarmSequencer::SendDialUpMail() {
  // Uses the separate notification sender; without one nothing is sent, and a refused Send is not
  // retried.
  IMailChannel* mail = channels_.notificationMail;
  if (!mail) return;
  const AlarmStationInfo info = stationInfo_ ? stationInfo_() : AlarmStationInfo{};
  const std::string time = MailTime();
  const char* format = info.httpRunning ? kDialUpMailWithServer : kDialUpMailWithoutServer;
  std::string text = Format(TranslateFormat(format, kMailSection), time.c_str(),
                            info.name.c_str(), info.address.c_str());
  CutMailText(text);
  mail->Send(text, {}, false);
}

void CAlarmSequencer::SubscribeDialUpMessages(CMessageBus& bus) {
  // ResolveCameraSuffix puts this station's camera number into the names, so each camera's station
  // registers names of its own.
  const MessageId mailMessage =
      bus.RegisterMessage(ResolveCameraSuffix("Korvan Send Dial-up Mail Message #CAM"));
  const MessageId connectedMessage =
      bus.RegisterMessage(ResolveCameraSuffix("Korvan Dial-up Connected Message #CAM"));
  dialUpMailMessage_ = bus.Subscribe(mailMessage, [this](MessageWParam, MessageLParam) {
    SendDialUpMail();
    return MessageResult{0};
  });
  dialUpConnectedMessage_ = bus.Subscribe(connectedMessage, [this](MessageWParam, MessageLParam) {
    OnDialUpConnected();
    return MessageResult{0};
  });
}

}  // namespace korvan
