// The alarm sequence's mail step with the real sender and a real server: the alarm mail with
// the event picture, the follow-up pictures, and the log lines of success and failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "alarm/alarm_log.h"
#include "alarm/alarm_sequencer.h"
#include "common/private_text_table.h"
#include "common/temp_dir.h"
#include "notify/mail_channel.h"
#include "notify/smtp_test_peers.h"
#include "platform/machine_key.h"
#include "platform/manual_timer_host.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

// Runs the sequencer with a mail channel and a dial-up mail channel on manual timers, swapping
// App()'s directory and machine key for the test and restoring them on destruction.
class AlarmMailTest : public ::testing::Test {
 protected:
  AlarmMailTest() {
    // savedDir_ and savedKey_ are member initialisers, which run before this body, so they hold
    // the values from before these assignments.
    App().appDir = station_.Path() + "/";
    App().machineKey = MachineKeyFromIdentity("uuid:alarm-mail-test");
    // Fixed station data; the tests look for this name, address and port in the mail texts.
    sequencer_.SetStationInfoSource([] { return AlarmStationInfo{true, "Gate", "192.0.2.7", 8080}; });
    AlarmChannels channels;
    channels.mail = &mail_;
    channels.notificationMail = &dialUpMail_;
    sequencer_.SetChannels(channels);
  }
  ~AlarmMailTest() override {
    App().appDir = savedDir_;
    App().machineKey = savedKey_;
  }

  MailSettings Settings(const test::CSmtpTestServer& server) const {
    MailSettings settings;
    settings.enabled = true;
    settings.ownAddress = "gate@example.org";
    settings.recipients = {"owner@example.org"};
    settings.servers = {server.Entry()};
    return settings;
  }
  std::string Picture(const std::string& name, char fill) const {
    const std::string path = station_.File(name);
    // Writes 500 copies of the fill character, so an attachment's content shows which picture it
    // came from.
    std::ofstream(path, std::ios::binary) << std::string(500, fill);
    return path;
  }
  // Lets the sequencer poll until the sender is done and the step has ended.
  void RunUntilLogged(const std::string& text) {
    // The limit is wall-clock time, while each round advances the manual timers by 100 ms. The
    // short sleep runs only while the sender is still busy, giving its work time to go on.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Logged(text) && std::chrono::steady_clock::now() < limit) {
      timers_.Advance(100);
      if (!mail_.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(Logged(text)) << text;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    // Drops the first 21 characters of every line and keeps the rest; a line shorter than 21
    // characters would make substr throw.
    for (const std::string& line : log_.Lines()) texts.push_back(line.substr(21));
    return texts;
  }
  bool Logged(const std::string& text) const {
    const auto texts = Texts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // Construction follows declaration order: log_ needs timers_, dialUpMail_ needs mail_, and
  // sequencer_ needs timers_ and log_, so each is declared after what it uses.
  std::string savedDir_ = App().appDir;
  std::string savedKey_ = App().machineKey;
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  test::CTempDir station_;
  CManualTimerHost timers_;
  CAlarmLog log_{timers_.Clock()};
  CAlarmMailChannel mail_;
  CDialUpMailChannel dialUpMail_{mail_};
  CAlarmSequencer sequencer_{timers_, log_};
};

TEST_F(AlarmMailTest, AlarmMailCarriesTheEventPictureThenFollowUpsTheNewest) {
  test::CSmtpTestServer server("plain");
  MailSettings settings = Settings(server);
  // Continuous sending every 500 ms, limited to a series of one follow-up picture.
  settings.continuous = true;
  settings.continuousMs = 500;
  settings.seriesLimit = true;
  settings.seriesMax = 1;
  mail_.SetSettings(settings);

  ASSERT_EQ(sequencer_.StartAlarm(Picture("event_2.jpg", 'e'), {}, std::nullopt), 1);
  RunUntilLogged("Sending completed.");
  const std::vector<std::string> texts = Texts();
  // The last two log lines show that the step went on to follow-ups before completing.
  EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()),
            (std::vector<std::string>{"Sending next pictures...", "Sending completed."}));
  const test::ParsedMail alarm = server.Mail(1);
  ASSERT_EQ(alarm.texts.size(), 1U);
  EXPECT_NE(alarm.texts[0].find("Alarm! Motion detected by Korvan at "), std::string::npos);
  EXPECT_NE(alarm.texts[0].find("Server's name: Gate Please point to Http:\\\\192.0.2.7:8080 to see images."),
            std::string::npos);
  ASSERT_EQ(alarm.attachments.size(), 1U);
  EXPECT_EQ(alarm.attachments[0], std::make_pair(std::string("event_2.jpg"), std::string(500, 'e')));

  sequencer_.SetNewestPicture(Picture("0001.jpg", 'n'));
  // Waits, with no time limit, until the server has logged a second mail.
  while (server.LogLines().size() < 2) {
    timers_.Advance(100);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const test::ParsedMail next = server.Mail(2);
  EXPECT_EQ(next.texts, std::vector<std::string>{" Next picture...\n"});
  ASSERT_EQ(next.attachments.size(), 1U);
  EXPECT_EQ(next.attachments[0].first, "0001.jpg");

  // The series of one is complete: the next picture ends continuous sending.
  sequencer_.SetNewestPicture(Picture("0002.jpg", 'm'));
  RunUntilLogged("Stop continuous sending.");
  // The third picture was not sent: the server still has only two mails.
  EXPECT_EQ(server.LogLines().size(), 2U);
}

TEST_F(AlarmMailTest, AFailedLoginIsUncompletedAndNeverLogged) {
  test::CTempDir certs;
  const test::TestCertificate certificate = test::MakeCertificate(certs.Path(), "mail", "IP:127.0.0.1");
  // This TLS server expects the login camera with its own password, while the settings below give
  // another login and password, so the login fails.
  test::CSmtpTestServer server("tls", certificate, "camera", "right one");
  MailSettings settings = Settings(server);
  settings.security = SmtpSecurity::kTls;
  settings.caFile = certificate.cert;
  settings.login = "camera-login-name";
  settings.password = "Wrong-Secret-55";
  mail_.SetSettings(settings);

  ASSERT_EQ(sequencer_.StartAlarm(Picture("event_1.jpg", 'e'), {}, std::nullopt), 1);
  RunUntilLogged("Sending uncompleted!");
  // Nothing was delivered, and neither the login name nor the password appears in any log line or
  // in the sender's last failure text.
  EXPECT_TRUE(server.LogLines().empty());
  for (const std::string& line : log_.Lines()) {
    EXPECT_EQ(line.find("Wrong-Secret-55"), std::string::npos);
    EXPECT_EQ(line.find("camera-login-name"), std::string::npos);
  }
  EXPECT_EQ(mail_.Sender().LastFailure().find("Wrong-Secret-55"), std::string::npos);
}

TEST_F(AlarmMailTest, ARefusedSendIsUncompletedAndAStopIsNoSuccess) {
  test::CSmtpTestServer server("plain");
  MailSettings settings = Settings(server);
  settings.servers.clear();  // nothing to send through: refused
  mail_.SetSettings(settings);
  ASSERT_EQ(sequencer_.StartAlarm(Picture("event_1.jpg", 'e'), {}, std::nullopt), 1);
  RunUntilLogged("Sending uncompleted!");
  RunUntilLogged("Alarming finished!");

  // A server that greets and falls silent, and an alarm that is terminated meanwhile.
  test::CScriptedPeer silent([](int fd) {
    test::CScriptedPeer::Write(fd, "220 ready\r\n");
    std::string line;
    while (test::CScriptedPeer::ReadLine(fd, line)) {
    }
  });
  settings.servers = {silent.Entry()};
  mail_.SetSettings(settings);
  // Clearing the log keeps the first alarm's lines from satisfying the waits that follow.
  log_.Clear();
  ASSERT_EQ(sequencer_.StartAlarm(Picture("event_2.jpg", 'e'), {}, std::nullopt), 1);
  RunUntilLogged("Start sending mails...");
  // Terminated while the mail is still held up by the silent server.
  sequencer_.TerminateAlarm(1, 1, 1);
  while (!mail_.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(mail_.Succeeded());
  // The plain server is no longer in the settings and received nothing.
  EXPECT_TRUE(server.LogLines().empty());
}

TEST_F(AlarmMailTest, TheDialUpNoteGoesAsTextToItsOwnRecipient) {
  test::CSmtpTestServer server("plain");
  MailSettings settings = Settings(server);
  settings.mailType = kMailOnlyJpg;  // the note is text whatever the alarm mail's kind
  mail_.SetSettings(settings);
  // No recipient is set yet, so the channel is done at once.
  sequencer_.SendDialUpMail();
  EXPECT_TRUE(dialUpMail_.IsDone());  // no recipient: nothing is sent

  dialUpMail_.SetRecipient("night@example.org");
  sequencer_.SendDialUpMail();
  while (!dialUpMail_.IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(dialUpMail_.Succeeded()) << dialUpMail_.Sender().LastFailure();
  EXPECT_EQ(server.LogLines(),
            std::vector<std::string>{"mail 1 tls=0 from=gate@example.org to=night@example.org"});
  const test::ParsedMail note = server.Mail(1);
  EXPECT_EQ(note.Header("Subject"), "Dial-up connection notification message.");
  ASSERT_EQ(note.texts.size(), 1U);
  EXPECT_NE(note.texts[0].find("Dial-up connection estabilished at "), std::string::npos);
  EXPECT_NE(note.texts[0].find("Server's IP: 192.0.2.7 ."), std::string::npos);
  EXPECT_TRUE(note.attachments.empty());
}

}  // namespace
}  // namespace korvan
