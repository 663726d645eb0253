/*
 * Both channels follow one pattern. Send either records a local refusal in refusal_ or hands a
 * configuration built from the alarm settings to the channel's own CSmtpSender. FailureReason then
 * reports that refusal, or else the sender's last failure. The dial-up channel reads the alarm
 * channel's settings again at each Send, so changes made through SetSettings or Apply reach it as
 * well.
 */
#include "notify/mail_channel.h"

namespace korvan {

void CAlarmMailChannel::SetSettings(const MailSettings& settings) {
  settings_ = settings;
  // Clamping comes before the sender is configured, so the sender never sees an out-of-range
  // number or an over-long list entry.
  ClampMailSettings(settings_);
  // Refused while a mail is on its way; Send configures again before the next one.
  sender_.Configure(ToSmtpConfig(settings_));
}

bool CAlarmMailChannel::Apply(const MailSettings& settings) {
  SetSettings(settings);
  // The result reflects only the store write; the in-memory settings and the sender were already
  // updated whether or not it succeeds.
  return SaveMailSettings(settings_);
}

void CAlarmMailChannel::SetOn(bool on) {
  settings_.enabled = on;
  SaveMailSwitch(on);
}

IMailChannel::Options CAlarmMailChannel::GetOptions() const {
  Options options;
  options.continuous = settings_.continuous;
  options.continuousIntervalMs = settings_.continuousMs;
  options.seriesLimit = settings_.seriesLimit;
  options.seriesMax = settings_.seriesMax;
  return options;
}

namespace {

// Hands the mail to `sender`; `refusal` says why it was refused, "" when it was accepted.
bool SendThrough(CSmtpSender& sender, const SmtpConfig& config, const std::string& text,
                 const std::vector<MailPicture>& pictures, bool attachAlways, std::string& refusal) {
  refusal.clear();
  if (!sender.IsDone() || !sender.Configure(config)) {
    refusal = "an earlier mail is still being sent";
  } else if (config.servers.empty()) {
    refusal = "no mail server is set";
  } else if (config.recipients.empty()) {
    refusal = "no recipient is set";
  } else if (!sender.Send(text, pictures, attachAlways)) {
    refusal = "the mail could not be started";
  }
  return refusal.empty();
}

}  // namespace

bool CAlarmMailChannel::Send(const std::string& text, const std::vector<std::string>& pictures, bool attachAlways) {
  if (!settings_.enabled) {
    refusal_ = "sending mails is switched off";
    return false;
  }
  std::vector<MailPicture> attachments;
  for (const std::string& path : pictures) attachments.push_back(MailPicture::File(path));
  return SendThrough(sender_, ToSmtpConfig(settings_), text, attachments, attachAlways, refusal_);
}

// Pictures and attachAlways are ignored, and the alarm mail's on/off switch is never consulted;
// only an empty recipient refuses the note.
bool CDialUpMailChannel::Send(const std::string& text, const std::vector<std::string>&, bool) {
  if (recipient_.empty()) {
    refusal_ = "no recipient is set";
    return false;
  }
  const MailSettings& settings = alarmMail_.Settings();
  SmtpConfig config = ToSmtpConfig(settings);
  config.subject = kSubject;
  config.recipients = {recipient_};
  config.mailType = kMailOnlyText;
  config.sizeLimitOn = false;
  return SendThrough(sender_, config, text, {}, false, refusal_);
}

}  // namespace korvan
