#pragma once
// What the alarm sequence needs from each notification channel. The channels run their work on
// threads of their own and are polled from the timer host's thread every 100 ms; every call
// here is made on that thread. A channel that is missing (null) or switched off is skipped.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

// The on/off switch every channel keeps with its own settings; the "Alarm Settings" window
// shows it and passes a click straight to the channel.
class IAlarmChannelSwitch {
 public:
  virtual ~IAlarmChannelSwitch() = default;
  virtual bool IsOn() const = 0;
  virtual void SetOn(bool on) = 0;
};

class IPhoneAlarmChannel : public IAlarmChannelSwitch {
 public:
  // Calls the number list; false when the call run cannot start.
  virtual bool StartCalling() = 0;
  virtual bool IsFinished() const = 0;
  virtual bool Succeeded() const = 0;
  // Ends the current call at once.
  virtual void HangUp() = 0;
  // Lets the modem answer incoming calls again after the alarm's call run.
  virtual void EnableAnswering() = 0;
  // The alarm sequence has finished.
  virtual void AlarmFinished() = 0;
};

class IDialUpChannel : public IAlarmChannelSwitch {
 public:
  enum class DisconnectType {
    kAfterAlarmingFinished,  // hang up at the end of the alarm
    kViaRemoteControl,       // keep the line until a remote command ends it
  };

  // Starts dialling for the alarm; false when no attempt could be started.
  virtual bool Connect() = 0;
  // True while no dialling attempt is in progress (connected or given up).
  virtual bool IsDialIdle() const = 0;
  virtual bool IsConnected() const = 0;
  virtual DisconnectType GetDisconnectType() const = 0;
  // Lets the line go for the alarm; `force` hangs up even when others still need it.
  virtual void Disconnect(bool force) = 0;
};

class IFtpUploadChannel : public IAlarmChannelSwitch {
 public:
  struct Options {
    bool lastAlarmJpegs = false;   // upload the pictures of the alarm's JPEG directory
    bool webPageAndEvents = false;  // upload the web files of the alarm
    bool continuous = false;        // then go on uploading the newest picture
    std::uint32_t continuousIntervalMs = 500;
  };

  virtual Options GetOptions() const = 0;
  // Uploads the lists; false when an upload is still running or nothing can be started.
  virtual bool StartUpload(const std::vector<std::string>& jpegs,
                           const std::vector<std::string>& webFiles) = 0;
  // The worker has ended.
  virtual bool IsDone() const = 0;
  // The lists went up; a continuous upload has moved on to feeding single pictures. Done
  // implies this.
  virtual bool IsListDone() const = 0;
  // Whether the lists went up (meaningful once IsListDone).
  virtual bool Succeeded() const = 0;
  // The picture slot of continuous uploading: empty when the worker wants the next one.
  virtual bool NextPictureEmpty() const = 0;
  virtual void SetNextPicture(const std::string& path) = 0;
  // Ends continuous uploading after the picture in progress.
  virtual void RequestStopContinuous() = 0;
  // Aborts any upload and waits for the worker to end.
  virtual void StopUpload() = 0;
};

class IMailChannel : public IAlarmChannelSwitch {
 public:
  struct Options {
    bool continuous = false;  // "Continous sending": follow-up mails with the newest picture
    std::uint32_t continuousIntervalMs = 500;
    bool seriesLimit = false;  // "Series of max"
    std::uint32_t seriesMax = 0;
  };

  virtual Options GetOptions() const = 0;
  // Sends `text` with `pictures` attached; false when the sender is busy or cannot start.
  virtual bool Send(const std::string& text, const std::vector<std::string>& pictures,
                    bool attachAlways) = 0;
  virtual bool IsDone() const = 0;
  virtual bool Succeeded() const = 0;
  // Why the last Send was refused or, once done, why the mail was not sent: one line naming the
  // server, the step and what happened; never a password.
  virtual std::string FailureReason() const = 0;
  virtual void StopRequest() = 0;
};

class ISoundAlarmChannel : public IAlarmChannelSwitch {
 public:
  // Plays the alarm sound without waiting, looping when the channel's loop option is on.
  virtual void Play() = 0;
  virtual void Stop() = 0;
};

class IScriptChannel : public IAlarmChannelSwitch {
 public:
  // Starts the configured "before" (true) or "after" (false) command, when that one is on.
  virtual void RunScript(bool before) = 0;
};

// The channels of one station; any may be null while it is not available.
struct AlarmChannels {
  IPhoneAlarmChannel* phone = nullptr;
  IDialUpChannel* dialUp = nullptr;
  IFtpUploadChannel* ftp = nullptr;
  IMailChannel* mail = nullptr;
  ISoundAlarmChannel* sound = nullptr;
  IScriptChannel* scripts = nullptr;
  // Sends the "connected" note of the dial-up channel; a sender of its own so that it never
  // competes with the alarm mail.
  IMailChannel* notificationMail = nullptr;
};

}  // namespace korvan
