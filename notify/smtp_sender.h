#pragma once
// The station's mail client: sends one mail (or, for "text and JPG", a text mail and a picture
// mail) per Send, on a worker thread of its own, trying the servers of its list in order.
//
// Each mail goes to the servers one after another until one accepts it (its reply to the end of
// the data); a mail once accepted is never sent again, and the sending succeeds only when every
// mail of it was accepted. The connection is plain (port 25), TLS after STARTTLS (587) or TLS
// from the start (465); the server's certificate must verify and name the server. With a login
// the client authenticates (PLAIN or LOGIN, as the server offers), and only over TLS.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "notify/mail_picture.h"
#include "notify/smtp_message.h"

namespace korvan {

enum class SmtpSecurity : std::uint32_t { kNone = 0, kStartTls = 1, kTls = 2 };

// Bit 0: a text mail, bit 1: a picture mail.
enum SmtpMailType : std::uint32_t { kMailOnlyText = 1, kMailOnlyJpg = 2, kMailTextAndJpg = 3 };

struct SmtpConfig {
  std::string ownAddress;
  std::string nick;
  std::string subject;
  std::vector<std::string> servers;  // "host", "host:port" or "[v6]:port", in the order tried
  std::vector<std::string> recipients;
  std::uint32_t mailType = kMailOnlyJpg;
  bool sizeLimitOn = false;
  std::uint32_t sizeLimitKb = 1500;
  SmtpSecurity security = SmtpSecurity::kNone;
  std::string login;     // empty: no authentication
  std::string password;  // in the clear, in memory only
  std::string caFile;    // extra authorities for servers with a certificate of their own
  // The longest one sending may take, over every server and both mails of "text and JPG": a
  // slow or silent server must not hold the alarm's mail for longer.
  std::uint32_t deadlineMs = 60000;
};

// The port a server entry names, else the security mode's usual one; the host without it.
struct SmtpServerAddress {
  std::string host;
  std::uint16_t port = 25;
};
// False for an entry that cannot be a server (empty, a bad port).
bool ParseServerEntry(const std::string& entry, SmtpSecurity security, SmtpServerAddress& address);

class CSmtpSender {
 public:
  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kIdleTimeoutMs = 20000;
  static constexpr int kRecipientTries = 11;
  static constexpr int kRecipientRetryMs = 1000;
  static constexpr std::size_t kMaxText = 999;
  static constexpr std::int64_t kMaxPictureBytes = 64 * 1024 * 1024;

  CSmtpSender();
  // A worker still running is stopped and waited for; the stop ends its waits at once.
  ~CSmtpSender();
  CSmtpSender(const CSmtpSender&) = delete;
  CSmtpSender& operator=(const CSmtpSender&) = delete;

  // Replaces the configuration; false (and nothing changed) while a worker runs.
  bool Configure(const SmtpConfig& config);
  const SmtpConfig& Config() const { return config_; }

  // Starts sending `text` (cut to kMaxText bytes) with `pictures`: true when accepted; false
  // while busy, or without a server or a recipient. With `attachAlways` one mail with the
  // pictures goes whatever the mail type says.
  bool Send(const std::string& text, const std::vector<MailPicture>& pictures, bool attachAlways);

  bool IsDone() const { return done_.load(); }
  bool IsBusy() const { return busy_.load(); }
  // Whether every mail of the last sending was accepted; valid once IsDone.
  bool Succeeded() const { return succeeded_.load(); }
  // Ends the sending: no further server is tried and any wait ends at once. A sending cut
  // short this way has not succeeded.
  void StopRequest();
  // Why the last sending failed ("server:port: step: what happened"); never holds the login or
  // the password.
  std::string LastFailure() const;

 private:
  enum class Outcome { kAccepted, kFailed, kStopped };
  struct Mail {
    bool withPictures = false;
    bool accepted = false;
  };

  void Work(std::vector<Mail> mails);
  Outcome SendMail(const SmtpServerAddress& server, bool withPictures, std::chrono::steady_clock::time_point deadline);
  void JoinWorker();
  void SetFailure(std::string failure);

  SmtpConfig config_;
  std::string text_;
  std::vector<PreparedAttachment> attachments_;
  int stopFd_ = -1;  // an eventfd, readable once a stop is requested
  std::atomic<bool> done_{true};
  std::atomic<bool> busy_{false};
  std::atomic<bool> succeeded_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::thread worker_;
  mutable std::mutex failureMutex_;
  std::string failure_;
};

}  // namespace korvan
