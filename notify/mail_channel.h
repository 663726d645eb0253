#pragma once
// The mail channels of the alarm sequence, each with a sender of its own working on its own
// thread: the alarm mail (configured by "E-mail Settings") and the note that a dial-up
// connection came up, which goes through the alarm mail's servers to one recipient of its own.
#include <string>
#include <vector>

#include "alarm/alarm_channels.h"
#include "notify/mail_settings.h"
#include "notify/smtp_sender.h"

namespace korvan {

class CAlarmMailChannel final : public IMailChannel {
 public:
  CAlarmMailChannel() = default;

  const MailSettings& Settings() const { return settings_; }
  // Takes new settings (clamped) for the next mail.
  void SetSettings(const MailSettings& settings);
  // SetSettings, then writes them into the store and the side file.
  bool Apply(const MailSettings& settings);

  // "Send mails:"; a change is stored at once.
  bool IsOn() const override { return settings_.enabled; }
  void SetOn(bool on) override;
  Options GetOptions() const override;
  // Refused while mail is switched off or a mail is on its way; the lists are those of the
  // current settings.
  bool Send(const std::string& text, const std::vector<std::string>& pictures, bool attachAlways) override;
  bool IsDone() const override { return sender_.IsDone(); }
  bool Succeeded() const override { return sender_.Succeeded(); }
  std::string FailureReason() const override { return refusal_.empty() ? sender_.LastFailure() : refusal_; }
  void StopRequest() override { sender_.StopRequest(); }

  const CSmtpSender& Sender() const { return sender_; }

 private:
  MailSettings settings_;
  CSmtpSender sender_;
  std::string refusal_;  // why the last Send was refused; "" once one was accepted
};

class CDialUpMailChannel final : public IMailChannel {
 public:
  static constexpr const char* kSubject = "Dial-up connection notification message.";

  explicit CDialUpMailChannel(const CAlarmMailChannel& alarmMail) : alarmMail_(alarmMail) {}

  // The one recipient of the note; empty: no note is sent.
  void SetRecipient(std::string recipient) { recipient_ = std::move(recipient); }

  bool IsOn() const override { return !recipient_.empty(); }
  void SetOn(bool) override {}
  Options GetOptions() const override { return {}; }
  // A text-only mail to the recipient through the alarm mail's servers and sender.
  bool Send(const std::string& text, const std::vector<std::string>& pictures, bool attachAlways) override;
  bool IsDone() const override { return sender_.IsDone(); }
  bool Succeeded() const override { return sender_.Succeeded(); }
  std::string FailureReason() const override { return refusal_.empty() ? sender_.LastFailure() : refusal_; }
  void StopRequest() override { sender_.StopRequest(); }

  const CSmtpSender& Sender() const { return sender_; }

 private:
  const CAlarmMailChannel& alarmMail_;
  std::string recipient_;
  CSmtpSender sender_;
  std::string refusal_;
};

}  // namespace korvan
