/*
 * Runs one send job per CSmtpSender on a worker thread. Send prepares the text and the base64
 * attachments on the caller's thread, decides which mails go, and starts Work. Work walks the
 * server list under one deadline and calls SendMail, which holds a whole SMTP dialogue on its own
 * CSmtpSocket. A stop is signalled through the stop_ flag and also through the eventfd stopFd_
 * that each socket is given. Callers follow progress through the atomics running_, busy_, done_
 * and succeeded_ and the mutex-guarded failure text, and config_ and attachments_ belong to the
 * worker while running_ is set.
 */
#include "notify/smtp_sender.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "notify/smtp_base64.h"
#include "notify/smtp_socket.h"
#include "platform/file_bytes.h"

namespace korvan {
namespace {

using Status = CSmtpSocket::Status;
constexpr int kQuitReplyMs = 2000;

std::uint16_t DefaultPort(SmtpSecurity security) {
  switch (security) {
    case SmtpSecurity::kStartTls: return 587;
    case SmtpSecurity::kTls: return 465;
    case SmtpSecurity::kNone: break;
  }
  return 25;
}

bool ParsePort(const std::string& text, std::uint16_t& port) {
  // At most five digits keeps stoi within int; the value must then lie in 1..65535, so "0" and
  // "65536" both fail.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return false;
  }
  const int value = std::stoi(text);
  if (value < 1 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

std::string Trimmed(const std::string& text) {
  const std::string line = SingleLine(text);
  // SingleLine turns control characters into blanks first, so "\tsmtp:25\r" trims to "smtp:25".
  const std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  return line.substr(begin, line.find_last_not_of(' ') - begin + 1);
}

// Cuts to at most `size` bytes, never inside a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

std::int64_t TickMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string DeadlineText(std::uint32_t deadlineMs) {
  const std::uint32_t seconds = deadlineMs / 1000;
  // 60000 ms reads "60 s", 1500 ms reads "1500 ms".
  return seconds * 1000 == deadlineMs ? "the deadline of " + std::to_string(seconds) + " s passed"
                                      : "the deadline of " + std::to_string(deadlineMs) + " ms passed";
}

std::uint32_t RandomNumber() {
  thread_local std::mt19937 generator{std::random_device{}()};
  return generator();
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool ParseServerEntry(const std::string& entry, SmtpSecurity security, SmtpServerAddress& address) {
  const std::string text = Trimmed(entry);
  // The default port is set first, so forms without a port keep it; a failing entry may leave
  // address partly written.
  address.port = DefaultPort(security);
  std::string port;
  // Brackets allow a host with colons plus a port: "[::1]:2525" gives host ::1 and port 2525, and
  // "[::1]" keeps the default port. Anything after "]" other than ":port" fails.
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) return false;
    address.host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (!ParsePort(port, address.port)) return false;
    }
  } else if (std::count(text.begin(), text.end(), ':') == 1) {
    const std::size_t colon = text.find(':');
    address.host = text.substr(0, colon);
    if (!ParsePort(text.substr(colon + 1), address.port)) return false;
  } else {
    address.host = text;  // a name, a dotted address or a bare IPv6 address
  }
  return !address.host.empty() && address.host.find(' ') == std::string::npos;
}

// A failed eventfd leaves stopFd_ negative, and Send then refuses every mail.
CSmtpSender::CSmtpSender() : stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CSmtpSender::~CSmtpSender() {
  // The worker is stopped and joined before the descriptor is closed, because its socket still
  // uses stopFd_.
  StopRequest();
  JoinWorker();
  if (stopFd_ >= 0) close(stopFd_);
}

void CSmtpSender::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

bool CSmtpSender::Configure(const SmtpConfig& config) {
  // The worker reads config_ without a lock, so a change is refused while running_ is set.
  if (running_.load()) return false;
  config_ = config;
  return true;
}

void CSmtpSender::StopRequest() {
  stop_.store(true);
  const std::uint64_t one = 1;
  // The eventfd write wakes a socket waiting on stopFd_; its result is ignored.
  if (stopFd_ >= 0) (void)!write(stopFd_, &one, sizeof one);
}

void CSmtpSender::SetFailure(std::string failure) {
  const std::lock_guard<std::mutex> lock(failureMutex_);
  failure_ = std::move(failure);
}

std::string CSmtpSender::LastFailure() const {
  const std::lock_guard<std::mutex> lock(failureMutex_);
  return failure_;
}

bool CSmtpSender::Send(const std::string& text, const std::vector<MailPicture>& pictures, bool attachAlways) {
  // Work clears busy_ and running_ only after it is done with config_ and attachments_, so a
  // second job cannot start on top of the first.
  if (running_.load() || busy_.load()) return false;
  if (config_.servers.empty() || config_.recipients.empty() || stopFd_ < 0) return false;
  JoinWorker();  // the last worker has finished; collect its thread

  busy_.store(true);
  done_.store(false);
  succeeded_.store(false);
  stop_.store(false);
  std::uint64_t drained;
  (void)!read(stopFd_, &drained, sizeof drained);
  SetFailure({});

  text_ = CutUtf8(text, kMaxText);
  attachments_.clear();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const MailPicture& picture = pictures[i];
    PreparedAttachment attachment;
    if (picture.path.empty()) {
      // The index is the picture's position in the input, so a skipped file leaves a gap: the
      // third picture is still alarm_2.jpg.
      attachment.name = picture.name.empty() ? "alarm_" + std::to_string(i) + ".jpg" : picture.name;
      attachment.base64 = Base64Lines(picture.jpeg);
    } else {
      std::vector<std::uint8_t> bytes;
      // A picture that cannot be read is left out rather than sent as an empty part.
      if (!ReadFileBytes(picture.path, bytes, kMaxPictureBytes)) continue;
      attachment.name = FileNameOf(picture.path);
      attachment.base64 = Base64Lines(bytes);
    }
    attachments_.push_back(std::move(attachment));
  }

  std::vector<Mail> mails;
  // attachAlways sends one mail with pictures. Otherwise each of the kMailOnlyText and
  // kMailOnlyJpg bits in mailType adds one mail, and a type with neither bit gives a job that ends
  // without success.
  if (attachAlways) {
    mails.push_back({true, false});
  } else {
    if ((config_.mailType & kMailOnlyText) != 0) mails.push_back({false, false});
    if ((config_.mailType & kMailOnlyJpg) != 0) mails.push_back({true, false});
  }
  // running_ is set before the thread starts, so Configure is refused from here on.
  running_.store(true);
  // worker_ was joined above, so this assignment never replaces a joinable thread, which would
  // call std::terminate.
  worker_ = std::thread(&CSmtpSender::Work, this, std::move(mails));
  return true;
}

void CSmtpSender::Work(std::vector<Mail> mails) {
  // One deadline covers the whole job across all servers, not each server alone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.deadlineMs);
  bool stopped = false;
  for (const std::string& entry : config_.servers) {
    if (stop_.load() || stopped) break;
    // The last server's failure stays the reason; the servers not tried are named.
    if (std::chrono::steady_clock::now() >= deadline) {
      SetFailure(LastFailure() + "; " + DeadlineText(config_.deadlineMs) + " before " + SingleLine(entry) + " was tried");
      break;
    }
    SmtpServerAddress server;
    if (!ParseServerEntry(entry, config_.security, server)) {
      SetFailure("not a server: " + SingleLine(entry));
      continue;
    }
    // Only mails not yet accepted are tried: with both mails set and the text mail accepted by the
    // first server, the second server gets only the picture mail. A failed mail moves on to the
    // next mail on the same server, while a stop ends the whole job.
    for (Mail& mail : mails) {
      if (mail.accepted) continue;
      const Outcome outcome = SendMail(server, mail.withPictures, deadline);
      if (outcome == Outcome::kAccepted) mail.accepted = true;
      if (outcome == Outcome::kStopped) {
        stopped = true;
        break;
      }
    }
    if (std::all_of(mails.begin(), mails.end(), [](const Mail& mail) { return mail.accepted; })) break;
  }
  const bool all = !mails.empty() &&
                   std::all_of(mails.begin(), mails.end(), [](const Mail& mail) { return mail.accepted; });
  // A stop replaces the failure text only while some mail is still unaccepted, and an empty mail
  // list never counts as success.
  if (!all && (stopped || stop_.load())) SetFailure("stopped");
  attachments_.clear();
  // succeeded_ is stored before done_, so a poller that sees done_ also sees the result.
  succeeded_.store(all);
  running_.store(false);
  busy_.store(false);
  done_.store(true);  // last: a poller that sees it may Send again at once
}

CSmtpSender::Outcome CSmtpSender::SendMail(const SmtpServerAddress& server, bool withPictures,
                                           std::chrono::steady_clock::time_point deadline) {
  // Each attempt opens its own socket, bound to stopFd_ and to the job's deadline.
  CSmtpSocket socket(stopFd_);
  socket.SetDeadline(deadline, DeadlineText(config_.deadlineMs));
  SmtpReply reply;
  std::string step = "connect";
  // Ends the attempt with what went wrong; the step names our command, never its arguments.
  auto fail = [&](Status status, const std::string& what = {}) {
    // A failure reads "host:port: step: reason", e.g. "smtp:587: RCPT TO: reply 550"; without
    // explicit text, the socket's own failure is used.
    const std::string reason = status == Status::kStopped ? "stopped" : what.empty() ? socket.Failure() : what;
    SetFailure(server.host + ":" + std::to_string(server.port) + ": " + step + ": " + reason);
    return status == Status::kStopped ? Outcome::kStopped : Outcome::kFailed;
  };
  // Sends `command` (none when empty) and reads the whole reply.
  auto exchange = [&](const std::string& name, const std::string& command) {
    step = name;
    if (stop_.load()) return Status::kStopped;
    if (!command.empty()) {
      if (const Status status = socket.SendAll(command, kIdleTimeoutMs); status != Status::kOk) return status;
    }
    return socket.ReadReply(reply, kIdleTimeoutMs);
  };
  auto unexpected = [&]() { return "reply " + std::to_string(reply.code); };

  Status status = socket.Connect(server.host, server.port, kConnectTimeoutMs);
  if (status != Status::kOk) return fail(status);
  // With implicit TLS the handshake comes before the greeting; STARTTLS instead follows the first
  // EHLO below.
  if (config_.security == SmtpSecurity::kTls) {
    step = "TLS";
    if ((status = socket.StartTls(server.host, config_.caFile, kIdleTimeoutMs)) != Status::kOk) return fail(status);
  }
  if ((status = exchange("greeting", {})) != Status::kOk) return fail(status);
  if (reply.code != 220) return fail(Status::kFailed, unexpected());

  const std::string helo = socket.LocalAddressLiteral();
  if ((status = exchange("EHLO", "EHLO " + helo + "\r\n")) != Status::kOk) return fail(status);
  // STARTTLS and a login both depend on the EHLO extension list, so HELO serves as a fallback only
  // when neither is needed.
  const bool needsExtensions = config_.security == SmtpSecurity::kStartTls || !config_.login.empty();
  if (!reply.Positive()) {
    if (needsExtensions) return fail(Status::kFailed, unexpected());
    if ((status = exchange("HELO", "HELO " + helo + "\r\n")) != Status::kOk) return fail(status);
    if (!reply.Positive()) return fail(Status::kFailed, unexpected());
  }
  if (config_.security == SmtpSecurity::kStartTls) {
    if (!reply.HasKeyword("STARTTLS")) return fail(Status::kFailed, "the server does not offer STARTTLS");
    if ((status = exchange("STARTTLS", "STARTTLS\r\n")) != Status::kOk) return fail(status);
    if (reply.code != 220) return fail(Status::kFailed, unexpected());
    step = "TLS";
    // The second EHLO after the handshake replaces reply, and the AUTH check below reads that
    // later list.
    if ((status = socket.StartTls(server.host, config_.caFile, kIdleTimeoutMs)) != Status::kOk) return fail(status);
    if ((status = exchange("EHLO", "EHLO " + helo + "\r\n")) != Status::kOk) return fail(status);
    if (!reply.Positive()) return fail(Status::kFailed, unexpected());
  }

  if (!config_.login.empty()) {
    // Credentials never cross the network in the clear.
    if (!socket.Secure()) return fail(Status::kFailed, "a login needs TLS");
    const std::vector<std::string> mechanisms = reply.KeywordArguments("AUTH");
    auto offers = [&](const char* name) {
      return std::any_of(mechanisms.begin(), mechanisms.end(), [name](const std::string& m) {
        return m.size() == std::char_traits<char>::length(name) &&
               std::equal(m.begin(), m.end(), name,
                          [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
      });
    };
    // PLAIN is preferred when both mechanisms are offered. Its argument is an empty authorization
    // identity, NUL, login, NUL, password, all in one base64 word.
    if (offers("PLAIN")) {
      const std::string credentials = std::string(1, '\0') + config_.login + std::string(1, '\0') + config_.password;
      if ((status = exchange("AUTH", "AUTH PLAIN " + Base64(credentials) + "\r\n")) != Status::kOk) return fail(status);
    } else if (offers("LOGIN")) {
      // LOGIN answers two 334 prompts, login then password, each in base64, and both mechanisms
      // must end in 235.
      if ((status = exchange("AUTH", "AUTH LOGIN\r\n")) != Status::kOk) return fail(status);
      if (reply.code != 334) return fail(Status::kFailed, unexpected());
      if ((status = exchange("AUTH", Base64(config_.login) + "\r\n")) != Status::kOk) return fail(status);
      if (reply.code != 334) return fail(Status::kFailed, unexpected());
      if ((status = exchange("AUTH", Base64(config_.password) + "\r\n")) != Status::kOk) return fail(status);
    } else {
      return fail(Status::kFailed, "the server offers neither AUTH PLAIN nor AUTH LOGIN");
    }
    if (reply.code != 235) return fail(Status::kFailed, unexpected());
  }

  if ((status = exchange("MAIL FROM", "MAIL FROM:<" + SingleLine(config_.ownAddress) + ">\r\n")) != Status::kOk) {
    return fail(status);
  }
  if (!reply.Positive()) return fail(Status::kFailed, unexpected());
  for (const std::string& recipient : config_.recipients) {
    const std::string command = "RCPT TO:<" + Trimmed(recipient) + ">\r\n";
    // Each recipient gets up to kRecipientTries tries with a pause between them; a recipient
    // refused on every try fails the whole attempt on this server.
    for (int attempt = 1;; ++attempt) {
      if ((status = exchange("RCPT TO", command)) != Status::kOk) return fail(status);
      if (reply.Positive()) break;
      if (attempt == kRecipientTries) return fail(Status::kFailed, unexpected());
      // The pause before the next try, cut short by a stop or the deadline.
      if ((status = socket.Pause(kRecipientRetryMs)) != Status::kOk) return fail(status);
    }
  }
  if ((status = exchange("DATA", "DATA\r\n")) != Status::kOk) return fail(status);
  if (reply.code != 354) return fail(Status::kFailed, unexpected());

  char boundary[48];
  // The boundary is the tick count plus a four-digit random number, e.g. "123456_0042".
  std::snprintf(boundary, sizeof boundary, "%lld_%04u", static_cast<long long>(TickMs()), RandomNumber() % 10000);
  const std::string address = SingleLine(config_.ownAddress);
  const std::size_t at = address.rfind('@');
  // The Message-ID domain is what follows the last "@" of the own address: "x@y" gives "y", while
  // "x@" or no "@" gives localhost.
  const std::string domain = at != std::string::npos && at + 1 < address.size() ? address.substr(at + 1) : "localhost";
  char messageId[160];
  std::snprintf(messageId, sizeof messageId, "%lld.%08x.%08x@", static_cast<long long>(TickMs()), RandomNumber(),
                RandomNumber());
  // The limit counts attachment base64 bytes only: 1500 KB gives 1,536,000, and 0 means no limit.
  const std::size_t limit = config_.sizeLimitOn ? std::size_t{config_.sizeLimitKb} * 1024 : 0;
  const std::string mail =
      ComposeMail({config_.nick, config_.ownAddress, config_.subject}, text_, withPictures ? &attachments_ : nullptr,
                  limit, boundary, messageId + domain, std::chrono::system_clock::now());
  // The composed text already ends with the lone "." line, so this single exchange sends the whole
  // message and reads the final verdict.
  if ((status = exchange("message", mail)) != Status::kOk) return fail(status);
  if (!reply.Positive()) return fail(Status::kFailed, unexpected());

  // Accepted: whatever QUIT brings, this mail is not sent again.
  step = "QUIT";
  // QUIT gets short timeouts and its outcome is ignored.
  if (socket.SendAll("QUIT\r\n", kQuitReplyMs) == Status::kOk) socket.ReadReply(reply, kQuitReplyMs);
  return Outcome::kAccepted;
}

}  // namespace korvan
