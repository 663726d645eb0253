// The mail sender against real servers on loopback: aiosmtpd in its plain, STARTTLS and TLS
// forms, and a scripted peer for replies in pieces, silent servers and lost connections.
#include "notify/smtp_sender.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/free_port.h"
#include "common/temp_dir.h"
#include "notify/smtp_test_peers.h"

namespace korvan {
namespace {

using test::CScriptedPeer;
using test::CSmtpTestServer;

// Waits for the worker; the peers are local, so only a broken sender takes long.
void WaitDone(const CSmtpSender& sender) {
  // Polls every 5 ms for up to 120 s, so a sender that hangs fails the test instead of blocking
  // it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!sender.IsDone() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(sender.IsDone());
}

class SmtpSenderTest : public ::testing::Test {
 protected:
  SmtpConfig Config(std::vector<std::string> servers) const {
    SmtpConfig config;
    config.ownAddress = "station@example.org";
    config.nick = "Tessaro";
    config.subject = "Alarm.";
    config.servers = std::move(servers);
    config.recipients = {"owner@example.org", "guard@example.org"};
    return config;
  }
  std::string WritePicture(const std::string& name, std::size_t size) const {
    std::string bytes(size, '\0');
    // Bytes from a fixed formula, the first of them zero, so the file is binary and any change in
    // transfer shows up in the comparison.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    std::ofstream(dir_.File(name), std::ios::binary) << bytes;
    return bytes;
  }
  bool Deliver(CSmtpSender& sender, const SmtpConfig& config, const std::string& text = "Alarm!",
               std::vector<MailPicture> pictures = {}) {
    // Both calls must be accepted. The result is read only after the worker has ended.
    EXPECT_TRUE(sender.Configure(config));
    EXPECT_TRUE(sender.Send(text, pictures, false));
    WaitDone(sender);
    return sender.Succeeded();
  }

  test::CTempDir dir_;
};

TEST_F(SmtpSenderTest, TextAndJpgGoAsTwoWellFormedMails) {
  CSmtpTestServer server("plain");
  const std::string picture = WritePicture("event_1.jpg", 3000);
  SmtpConfig config = Config({server.Entry()});
  config.mailType = kMailTextAndJpg;
  config.nick = "Gate \"North\"";
  // The CR LF here would begin a Bcc header if it were copied into the subject unchanged.
  config.subject = "Alarm.\r\nBcc: thief@example.org";  // a setting must not add a header
  // Non-ASCII text, a line holding only a dot, and a line starting with two dots all have to
  // arrive exactly.
  const std::string text = "Bewegung erkannt – Kamera 1\n.\n..hidden\nend";

  CSmtpSender sender;
  // The second picture has empty first and last fields and holds two bytes. The mail names it
  // alarm_1.jpg.
  ASSERT_TRUE(Deliver(sender, config, text, {MailPicture::File(dir_.File("event_1.jpg")), {{}, {0xFF, 0xD8}, {}}}))
      << sender.LastFailure();

  const std::vector<std::string> log = server.LogLines();
  ASSERT_EQ(log.size(), 2U);
  // kMailTextAndJpg sends two mails, each to both recipients without TLS.
  EXPECT_EQ(log[0], "mail 1 tls=0 from=station@example.org to=owner@example.org,guard@example.org");
  for (int number : {1, 2}) {
    const test::ParsedMail mail = server.Mail(number);
    EXPECT_EQ(mail.defects, 0);
    EXPECT_EQ(mail.Header("Subject"), "Alarm.  Bcc: thief@example.org");
    EXPECT_EQ(mail.headers.count("Bcc"), 0U);
    // The display name is put in quotes, and each quote inside it is escaped with a backslash.
    EXPECT_EQ(mail.Header("From"), "\"Gate \\\"North\\\"\" <station@example.org>");
    EXPECT_FALSE(mail.Header("Date").empty());
    EXPECT_NE(mail.Header("Message-ID").find("@example.org>"), std::string::npos);
    ASSERT_EQ(mail.texts.size(), 1U);
    EXPECT_EQ(mail.charsets[0], "utf-8");
    // The received text is the sent text with a leading space and a trailing newline, and its dots
    // are unchanged.
    EXPECT_EQ(mail.texts[0], " " + text + "\n");  // dots at line starts arrive unchanged
  }
  EXPECT_TRUE(server.Mail(1).attachments.empty());
  const test::ParsedMail pictures = server.Mail(2);
  ASSERT_EQ(pictures.attachments.size(), 2U);
  EXPECT_EQ(pictures.attachments[0], std::make_pair(std::string("event_1.jpg"), picture));
  EXPECT_EQ(pictures.attachments[1], std::make_pair(std::string("alarm_1.jpg"), std::string("\xFF\xD8")));
  // The two mails must carry distinct Message-IDs.
  EXPECT_NE(server.Mail(1).Header("Message-ID"), pictures.Header("Message-ID"));
}

TEST_F(SmtpSenderTest, PicturesBeyondTheSizeLimitAreLeftOut) {
  CSmtpTestServer server("plain");
  WritePicture("small.jpg", 3000);
  WritePicture("large.jpg", 20000);
  SmtpConfig config = Config({server.Entry()});
  config.sizeLimitOn = true;
  // With a 10 KB limit, the 3000-byte picture fits and the 20000-byte one does not. The second
  // small.jpg comes after the large picture and stays out as well.
  config.sizeLimitKb = 10;
  CSmtpSender sender;
  ASSERT_TRUE(Deliver(sender, config, "Alarm!",
                      {MailPicture::File(dir_.File("small.jpg")), MailPicture::File(dir_.File("large.jpg")),
                       MailPicture::File(dir_.File("small.jpg"))}));
  const test::ParsedMail mail = server.Mail(1);
  ASSERT_EQ(mail.attachments.size(), 1U);  // the large one, and all after it, stay out
  EXPECT_EQ(mail.attachments[0].first, "small.jpg");
}

TEST_F(SmtpSenderTest, NextServerIsTriedOnlyUntilTheMailIsAccepted) {
  CSmtpTestServer server("plain");
  // Nothing listens on the first; the second is found by name.
  SmtpConfig config = Config({"127.0.0.1:" + std::to_string(test::FreePort()),
                              "localhost:" + std::to_string(server.Port()), server.Entry()});
  CSmtpSender sender;
  ASSERT_TRUE(Deliver(sender, config)) << sender.LastFailure();
  EXPECT_EQ(server.LogLines().size(), 1U);
}

TEST_F(SmtpSenderTest, RefusedWithoutServersOrRecipientsOrWhileBusy) {
  CSmtpSender sender;
  SmtpConfig config = Config({});
  ASSERT_TRUE(sender.Configure(config));
  // Send is refused with no server, and again with no recipients. The sender stays idle, so IsDone
  // remains true.
  EXPECT_FALSE(sender.Send("x", {}, false));
  config = Config({"127.0.0.1:1"});
  config.recipients.clear();
  ASSERT_TRUE(sender.Configure(config));
  EXPECT_FALSE(sender.Send("x", {}, false));
  EXPECT_TRUE(sender.IsDone());

  // A server that never greets keeps the sender busy until the stop.
  CScriptedPeer silent([](int fd) {
    std::string line;
    CScriptedPeer::ReadLine(fd, line);
  });
  ASSERT_TRUE(sender.Configure(Config({silent.Entry()})));
  ASSERT_TRUE(sender.Send("x", {}, false));
  // While the worker runs, both a second Send and a new Configure are refused.
  EXPECT_FALSE(sender.Send("y", {}, false));
  EXPECT_FALSE(sender.Configure(Config({})));
  sender.StopRequest();
  WaitDone(sender);
}

TEST_F(SmtpSenderTest, RepliesInPiecesAreReadWholeAndAnAcceptedMailIsNotSentAgain) {
  std::string received;
  // Every reply in two writes, the greeting and EHLO replies over several lines; the
  // connection is dropped after the mail was accepted, before QUIT is answered.
  CScriptedPeer scripted([&received](int fd) {
    auto reply = [fd](const std::string& first, const std::string& second) {
      CScriptedPeer::Write(fd, first);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      CScriptedPeer::Write(fd, second);
    };
    std::string line;
    reply("220-mail.test ESMTP\r\n22", "0 ready\r\n");
    // The client greets with its address literal; any other first line ends the script and fails
    // the delivery.
    if (!CScriptedPeer::ReadLine(fd, line) || line.rfind("EHLO [127.0.0.1]", 0) != 0) return;
    reply("250-mail.test\r\n250-PIPEL", "INING\r\n250 8BITMIME\r\n");
    for (const char* expected : {"MAIL FROM:<station@example.org>", "RCPT TO:<owner@example.org>",
                                 "RCPT TO:<guard@example.org>"}) {
      if (!CScriptedPeer::ReadLine(fd, line) || line != expected) return;
      reply("25", "0 OK\r\n");
    }
    if (!CScriptedPeer::ReadLine(fd, line) || line != "DATA") return;
    reply("354 go", " ahead\r\n");
    while (CScriptedPeer::ReadLine(fd, line) && line != ".") received += line + "\n";
    reply("250 queu", "ed\r\n");
  });
  CSmtpTestServer backup("plain");
  CSmtpSender sender;
  ASSERT_TRUE(Deliver(sender, Config({scripted.Entry(), backup.Entry()}), "Alarm!\n.start"))
      << sender.LastFailure();
  // "Alarm!\n.start" must reach the wire as "..start", and the peer keeps the doubled dot.
  EXPECT_NE(received.find("\n..start\n"), std::string::npos) << received;  // dot-stuffed on the wire
  EXPECT_EQ(scripted.Connections(), 1);
  // The lost connection after the mail was accepted must not send the mail again through the
  // backup.
  EXPECT_TRUE(backup.LogLines().empty());
}

TEST_F(SmtpSenderTest, AStopEndsTheWaitOnASilentServerAndIsNoSuccess) {
  // The server greets and then falls silent in the middle of the dialogue.
  CScriptedPeer silent([](int fd) {
    CScriptedPeer::Write(fd, "220 ready\r\n");
    std::string line;
    while (CScriptedPeer::ReadLine(fd, line)) {
    }
  });
  CSmtpSender sender;
  // The same silent peer is listed twice, so a second connection would show that the list went on
  // after the stop.
  ASSERT_TRUE(sender.Configure(Config({silent.Entry(), silent.Entry()})));
  ASSERT_TRUE(sender.Send("x", {}, false));
  while (silent.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  sender.StopRequest();
  WaitDone(sender);
  EXPECT_FALSE(sender.Succeeded());
  EXPECT_NE(sender.LastFailure().find("stopped"), std::string::npos) << sender.LastFailure();
  EXPECT_EQ(silent.Connections(), 1);  // the stop also ends the server list
}

TEST_F(SmtpSenderTest, ADribblingServerEndsTheSendingAtItsDeadlineWithTheReason) {
  // One byte of the greeting every 15 s: no single wait ever runs out, only the deadline can
  // end the mail.
  CScriptedPeer dribbling([](int fd) {
    for (const char c : std::string("220 slow.test ready\r\n")) {
      CScriptedPeer::Write(fd, std::string(1, c));
      pollfd closed{fd, POLLIN, 0};
      // poll returns at once when the client closes or sends something, and then the peer stops
      // dribbling. Otherwise it waits 15 s before the next byte.
      if (poll(&closed, 1, 15000) != 0) return;  // the client gave up
    }
  });
  CSmtpSender sender;
  SmtpConfig config = Config({dribbling.Entry(), dribbling.Entry()});
  // A deadline of 1 s against 21 greeting bytes at 15 s each: only the deadline can end this mail.
  config.deadlineMs = 1000;
  ASSERT_TRUE(sender.Configure(config));
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(sender.Send("x", {}, false));
  WaitDone(sender);
  const auto took = std::chrono::steady_clock::now() - began;
  EXPECT_FALSE(sender.Succeeded());
  EXPECT_LT(took, std::chrono::seconds(15)) << "not one byte more was waited for";
  const std::string reason = sender.LastFailure();
  // The reason begins with the server entry, the step "greeting" and the deadline given in
  // seconds.
  EXPECT_EQ(reason.rfind(dribbling.Entry() + ": greeting: the deadline of 1 s passed", 0), 0u) << reason;
  // The peer is listed twice, so a single connection shows that the deadline also ended the server
  // list.
  EXPECT_EQ(dribbling.Connections(), 1) << "no server is begun after the deadline";
}

TEST_F(SmtpSenderTest, ServerEntriesNameTheirPortOrTakeTheModesOwn) {
  struct Case {
    std::string entry;
    SmtpSecurity security;
    bool valid;
    std::string host;
    std::uint16_t port;
  };
  // Without a port, the entry takes the mode's default: 25 with no security, 587 for STARTTLS, 465
  // for TLS. Spaces around the entry are trimmed. Brackets allow a port after an IPv6 address, and
  // a bare "::1" is taken whole as the host. Ports 0 and 65536, a non-numeric port and an empty
  // entry are invalid.
  const Case cases[] = {
      {"mail.example.org", SmtpSecurity::kNone, true, "mail.example.org", 25},
      {"mail.example.org", SmtpSecurity::kStartTls, true, "mail.example.org", 587},
      {" 10.0.0.1:2525 ", SmtpSecurity::kTls, true, "10.0.0.1", 2525},
      {"[::1]:465", SmtpSecurity::kNone, true, "::1", 465},
      {"::1", SmtpSecurity::kTls, true, "::1", 465},
      {"mail:0", SmtpSecurity::kNone, false, "", 0},
      {"mail:65536", SmtpSecurity::kNone, false, "", 0},
      {"mail:x", SmtpSecurity::kNone, false, "", 0},
      {"", SmtpSecurity::kNone, false, "", 0},
  };
  for (const Case& c : cases) {
    SmtpServerAddress address;
    ASSERT_EQ(ParseServerEntry(c.entry, c.security, address), c.valid) << c.entry;
    if (!c.valid) continue;
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
}

class SmtpTlsTest : public SmtpSenderTest {
 protected:
  test::TestCertificate good_ = test::MakeCertificate(dir_.Path(), "good", "IP:127.0.0.1,DNS:localhost");
  test::TestCertificate otherName_ = test::MakeCertificate(dir_.Path(), "other", "DNS:mail.example.org,IP:10.1.2.3");
};

TEST_F(SmtpTlsTest, StartTlsAndImplicitTlsDeliverOnlyEncryptedWithTheLogin) {
  for (const auto& [mode, security] : {std::pair{"starttls", SmtpSecurity::kStartTls},
                                       std::pair{"tls", SmtpSecurity::kTls}}) {
    CSmtpTestServer server(mode, good_, "camera", "pass word");
    SmtpConfig config = Config({server.Entry()});
    config.security = security;
    config.caFile = good_.cert;
    config.login = "camera";
    config.password = "pass word";
    CSmtpSender sender;
    ASSERT_TRUE(Deliver(sender, config)) << mode << ": " << sender.LastFailure();
    const std::vector<std::string> log = server.LogLines();
    ASSERT_EQ(log.size(), 1U) << mode;
    // "tls=1" in the log shows the mail arrived over an encrypted connection in both modes.
    EXPECT_EQ(log[0].substr(0, 12), "mail 1 tls=1") << mode;
  }
}

TEST_F(SmtpTlsTest, ACertificateThatDoesNotVerifyOrAWrongPasswordSendsNothing) {
  struct Case {
    const char* what;
    test::TestCertificate* serverCert;
    bool caFile;
    const char* password;
    const char* failure;
  };
  // The first two cases fail at certificate verification and the third at login. In all three the
  // server logs no mail.
  Case cases[] = {
      {"unknown authority", &good_, false, "pass word", "certificate"},
      {"other host name", &otherName_, true, "pass word", "certificate"},
      {"wrong password", &good_, true, "Sesame-7431", "AUTH"},
  };
  for (const Case& c : cases) {
    CSmtpTestServer server("starttls", *c.serverCert, "camera", "pass word");
    SmtpConfig config = Config({server.Entry()});
    config.security = SmtpSecurity::kStartTls;
    if (c.caFile) config.caFile = c.serverCert->cert;
    config.login = "camera";
    config.password = c.password;
    CSmtpSender sender;
    EXPECT_FALSE(Deliver(sender, config)) << c.what;
    EXPECT_TRUE(server.LogLines().empty()) << c.what;
    EXPECT_NE(sender.LastFailure().find(c.failure), std::string::npos) << c.what << ": " << sender.LastFailure();
    // The failure text never repeats the password that was tried.
    EXPECT_EQ(sender.LastFailure().find(c.password), std::string::npos) << c.what;
  }
}

TEST_F(SmtpTlsTest, ALoginIsNeverSentWithoutTls) {
  // A server without TLS, with a login configured: the sender refuses rather than send the
  // credentials in the clear, and no mail is logged.
  CSmtpTestServer server("plain");
  SmtpConfig config = Config({server.Entry()});
  config.login = "camera";
  config.password = "pass word";
  CSmtpSender sender;
  EXPECT_FALSE(Deliver(sender, config));
  EXPECT_TRUE(server.LogLines().empty());
}

}  // namespace
}  // namespace korvan
