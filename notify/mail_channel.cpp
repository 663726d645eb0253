#include "notify/mail_channel.h"

namespace korvan {

void CAlarmMailChannel::SetSettings(const MailSettings& settings) {
  settings_ = settings;
  ClampMailSettings(settings_);
  // Refused while a mail is on its way; Send configures again before the next one.
  sender_.Configure(ToSmtpConfig(settings_));
}

bool CAlarmMailChannel::Apply(const MailSettings& settings) {
  SetSettings(settings);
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

bool CAlarmMailChannel::Send(const std::string& text, const std::vector<std::string>& pictures, bool attachAlways) {
  if (!settings_.enabled || !sender_.IsDone()) return false;
  if (!sender_.Configure(ToSmtpConfig(settings_))) return false;
  std::vector<MailPicture> attachments;
  for (const std::string& path : pictures) attachments.push_back(MailPicture::File(path));
  return sender_.Send(text, attachments, attachAlways);
}

bool CDialUpMailChannel::Send(const std::string& text, const std::vector<std::string>&, bool) {
  if (recipient_.empty() || !sender_.IsDone()) return false;
  const MailSettings& settings = alarmMail_.Settings();
  SmtpConfig config = ToSmtpConfig(settings);
  config.subject = kSubject;
  config.recipients = {recipient_};
  config.mailType = kMailOnlyText;
  config.sizeLimitOn = false;
  if (!sender_.Configure(config)) return false;
  return sender_.Send(text, {}, false);
}

}  // namespace korvan
