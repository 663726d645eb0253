/*
 * Tests for the alarm sequencer, which drives phone, dial-up, FTP, mail, sound and script channels
 * through one alarm in a fixed order and logs each step. Each scripted channel records its calls
 * in a shared event list and exposes public flags; a test flips these flags to accept, refuse or
 * finish work. The sequencer polls the channels on timers, so tests advance the manual timer host
 * to move the sequence on and then check events and log texts. The clock stands still, so every
 * line carries the same stamp and tests compare texts with the stamp cut off. Further tests cover
 * termination, the once-only latch, continuous upload and mail, mail texts, registration reports
 * and dial-up bus messages.
 */
#include "alarm/alarm_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "alarm/alarm_log.h"
#include "archive/archive_test_support.h"
#include "platform/manual_timer_host.h"
#include "platform/message_bus.h"

namespace korvan {
namespace {

using Events = std::vector<std::string>;

// Scripted channels: each call is written to one shared list, so that a test sees the order
// in which the sequence drives them; the test decides when work is over.
class ScriptedPhone final : public IPhoneAlarmChannel {
 public:
  explicit ScriptedPhone(Events& events) : events_(events) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  // The call counts as running until the test sets finished, unless autoFinish ends it at once; a
  // refused call still records "phone:refused" so the test sees the attempt.
  bool StartCalling() override {
    events_.push_back(accept ? "phone:call" : "phone:refused");
    finished = autoFinish;
    return accept;
  }
  bool IsFinished() const override { return finished; }
  bool Succeeded() const override { return succeeded; }
  void HangUp() override { events_.push_back("phone:hangup"); }
  void EnableAnswering() override { events_.push_back("phone:answering"); }
  void AlarmFinished() override { events_.push_back("phone:alarm-finished"); }

  bool on = true;
  bool accept = true;
  bool finished = false;
  bool autoFinish = false;  // a call ends at once
  bool succeeded = true;

 private:
  Events& events_;
};

class ScriptedDialUp final : public IDialUpChannel {
 public:
  explicit ScriptedDialUp(Events& events) : events_(events) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  // Connecting marks the dialler busy; the test later sets idle (and connected for a working link)
  // to signal that dialling is over.
  bool Connect() override {
    events_.push_back("dial:connect");
    idle = false;
    return true;
  }
  bool IsDialIdle() const override { return idle; }
  bool IsConnected() const override { return connected; }
  DisconnectType GetDisconnectType() const override { return type; }
  // A forced and a normal disconnect record different events, so tests can tell which one
  // termination chose; either one drops the link.
  void Disconnect(bool force) override {
    events_.push_back(force ? "dial:disconnect-forced" : "dial:disconnect");
    connected = false;
  }

  bool on = true;
  bool idle = true;
  bool connected = false;
  DisconnectType type = DisconnectType::kAfterAlarmingFinished;

 private:
  Events& events_;
};

class ScriptedFtp final : public IFtpUploadChannel {
 public:
  explicit ScriptedFtp(Events& events) : events_(events) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  Options GetOptions() const override { return options; }
  // Keeps both lists so tests can check what the sequencer asked for, and clears listDone so each
  // upload starts with its lists pending; done follows autoDone.
  bool StartUpload(const std::vector<std::string>& j, const std::vector<std::string>& w) override {
    events_.push_back(accept ? "ftp:upload" : "ftp:refused");
    jpegs = j;
    web = w;
    done = autoDone;
    listDone = false;
    return accept;
  }
  bool IsDone() const override { return done; }
  // A finished upload also counts as lists done, so an ordinary upload never needs listDone set.
  bool IsListDone() const override { return listDone || done; }
  bool Succeeded() const override { return succeeded; }
  bool NextPictureEmpty() const override { return nextPicture.empty(); }
  // Every picture fed is appended to fed in order. nextPicture stays set until the test clears it,
  // which keeps NextPictureEmpty false in between.
  void SetNextPicture(const std::string& path) override {
    nextPicture = path;
    fed.push_back(path);
  }
  void RequestStopContinuous() override { events_.push_back("ftp:stop-continuous"); }
  void StopUpload() override {
    events_.push_back("ftp:stop");
    done = true;
  }

  bool on = true;
  bool accept = true;
  bool done = false;
  bool listDone = false;
  bool autoDone = false;  // an upload ends at once
  bool succeeded = true;
  Options options;
  std::vector<std::string> jpegs;
  std::vector<std::string> web;
  std::string nextPicture;
  std::vector<std::string> fed;

 private:
  Events& events_;
};

class ScriptedMail final : public IMailChannel {
 public:
  // name_ prefixes each event, so the alarm mail sender and the notification sender ("note") can
  // be told apart in the one shared list.
  ScriptedMail(Events& events, std::string name = "mail") : events_(events), name_(std::move(name)) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  Options GetOptions() const override { return options; }
  // A refused send records only the event. An accepted one keeps the text, the pictures and the
  // flag for later checks and sets done from autoDone.
  bool Send(const std::string& text, const std::vector<std::string>& pictures,
            bool attachAlways) override {
    events_.push_back(name_ + (accept ? ":send" : ":refused"));
    if (!accept) return false;
    texts.push_back(text);
    attachments.push_back(pictures);
    attachAlwaysFlags.push_back(attachAlways);
    done = autoDone;
    return true;
  }
  bool IsDone() const override { return done; }
  bool Succeeded() const override { return succeeded; }
  std::string FailureReason() const override { return failure; }
  void StopRequest() override { events_.push_back(name_ + ":stop"); }

  bool on = true;
  bool accept = true;
  // done starts true, so a sender that has not been used yet counts as free.
  bool done = true;
  std::string failure;
  bool autoDone = false;  // a sent mail is done at once
  bool succeeded = true;
  Options options;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> attachments;
  std::vector<bool> attachAlwaysFlags;

 private:
  Events& events_;
  std::string name_;
};

class ScriptedSound final : public ISoundAlarmChannel {
 public:
  explicit ScriptedSound(Events& events) : events_(events) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  void Play() override { events_.push_back("sound:play"); }
  void Stop() override { events_.push_back("sound:stop"); }
  bool on = true;

 private:
  Events& events_;
};

class ScriptedScripts final : public IScriptChannel {
 public:
  explicit ScriptedScripts(Events& events) : events_(events) {}
  bool IsOn() const override { return on; }
  void SetOn(bool value) override { on = value; }
  void RunScript(bool before) override { events_.push_back(before ? "script:before" : "script:after"); }
  bool on = true;

 private:
  Events& events_;
};

// 14:07:09 UTC; in the fixture's UTC0 zone this is stamped "2024-03-05 14:07.09".
WallTime FixedWall() { return test::UtcTime(2024, 3, 5, 14, 7, 9); }

class AlarmSequencerTest : public ::testing::Test {
 protected:
  AlarmSequencerTest() {
    // The full channel set handed to SetChannels; tests that want no channels pass an empty
    // AlarmChannels instead.
    channels_ = {&phone_, &dialUp_, &ftp_, &mail_, &sound_, &scripts_, &notification_};
  }

  // Every channel switched off.
  void AllOff() {
    // notification_ is left on; only the six alarm channels are switched off.
    phone_.on = dialUp_.on = ftp_.on = mail_.on = sound_.on = scripts_.on = false;
  }

  // Log texts without their time stamps.
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> texts;
    // Offset 21 cuts the "YYYY-MM-DD HH:MM.SS" stamp and its two spaces.
    for (const std::string& line : log_.Lines()) texts.push_back(line.substr(21));
    return texts;
  }
  bool Logged(const std::string& text) const {
    const auto texts = LogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  bool Happened(const std::string& event) const {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }
  // Position of the first `event`, or -1.
  long Position(const std::string& event) const {
    auto it = std::find(events_.begin(), events_.end(), event);
    return it == events_.end() ? -1 : it - events_.begin();
  }

  // Returns 1 when a sequence started and 0 when it was refused; the event picture and web page
  // are fixed, and no JPEG directory is passed.
  int Start() { return sequencer_.StartAlarm("/web/event_3.jpg", {"/web/events.html"}, std::nullopt); }

  test::CScopedTimeZone zone_{"UTC0"};
  CManualTimerHost timers_;
  CManualClock fixedClock_{0, FixedWall()};  // stands still while the timers run
  // Members are built in declaration order: the clock exists before the log binds to it, and the
  // timers and the log exist before the sequencer, declared last, takes them.
  CAlarmLog log_{fixedClock_};
  Events events_;
  ScriptedPhone phone_{events_};
  ScriptedDialUp dialUp_{events_};
  ScriptedFtp ftp_{events_};
  ScriptedMail mail_{events_};
  ScriptedSound sound_{events_};
  ScriptedScripts scripts_{events_};
  ScriptedMail notification_{events_, "note"};
  AlarmChannels channels_;
  CAlarmSequencer sequencer_{timers_, log_, {}, &fixedClock_};
};

TEST_F(AlarmSequencerTest, WithEveryChannelOffOrMissingTheSequenceFinishesAtOnce) {
  // Both with no channels at all and with every channel present but switched off, the sequence
  // only logs its start and finish.
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "no channels" : "channels switched off");
    AllOff();
    sequencer_.SetChannels(missing ? AlarmChannels{} : channels_);
    log_.Clear();
    ASSERT_EQ(Start(), 1);
    EXPECT_TRUE(sequencer_.IsRunning());
    // 300 ms of polling is enough for a sequence with nothing to drive to finish.
    timers_.Advance(300);
    EXPECT_FALSE(sequencer_.IsRunning());
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Start alarming...", "Alarming finished!"}));
    // The completion timer is removed once the sequence ends, so no poll outlives it.
    EXPECT_FALSE(timers_.HasTimer(CAlarmSequencer::kCompletionTimer));
    EXPECT_EQ(log_.Lines().front(), "2024-03-05 14:07.09  Start alarming...");
  }
  // A switched-off channel is never driven; the phone only hears that the alarm is over.
  EXPECT_EQ(events_, Events{"phone:alarm-finished"});
}

TEST_F(AlarmSequencerTest, OneModemCallsFirstThenDialsThenUploadsAndMails) {
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(100);
  // By 100 ms sound, the "before" script and the call have started, in that order; with one modem
  // the dial-up channel must wait for the call.
  EXPECT_EQ(events_, (Events{"sound:play", "script:before", "phone:call"}));
  timers_.Advance(1000);
  EXPECT_FALSE(Happened("dial:connect")) << "dialling waits for the call";

  // Ending the call lets the next poll enable answering on the phone and only then connect the
  // dial-up line.
  phone_.finished = true;
  timers_.Advance(200);
  EXPECT_TRUE(Happened("dial:connect"));
  EXPECT_LT(Position("phone:answering"), Position("dial:connect"));
  timers_.Advance(1000);
  EXPECT_FALSE(Happened("ftp:upload")) << "upload and mail wait for the dialling";
  EXPECT_FALSE(Happened("mail:send"));

  // Upload and mail start only once the dialler is idle again and the link is up.
  dialUp_.idle = true;
  dialUp_.connected = true;
  mail_.done = false;
  timers_.Advance(200);
  EXPECT_TRUE(Happened("ftp:upload"));
  EXPECT_TRUE(Happened("mail:send"));
  EXPECT_TRUE(sequencer_.IsRunning());

  // With upload and mail both done, the next poll disconnects the line normally (its type is
  // kAfterAlarmingFinished), runs the "after" script and tells the phone last.
  ftp_.done = true;
  mail_.done = true;
  timers_.Advance(200);
  EXPECT_FALSE(sequencer_.IsRunning());
  EXPECT_EQ(LogTexts(),
            (std::vector<std::string>{"Start alarming...", "Start phone calling...",
                                      "Phone calling completed.", "Start ISP connecting...",
                                      "Start FTP uploading...", "Start sending mails...",
                                      "Uploading completed.", "Sending completed.",
                                      "ISP disconnected.", "Alarming finished!"}));
  EXPECT_EQ(events_.back(), "phone:alarm-finished");
  EXPECT_TRUE(Happened("script:after"));
  EXPECT_TRUE(Happened("dial:disconnect"));
}

TEST_F(AlarmSequencerTest, TwoModemsCallAndDialTogether) {
  AlarmSettings settings;
  // With kAlarmTypeTwoModems the call and the dialling start on the same poll.
  settings.alarmType = kAlarmTypeTwoModems;
  sequencer_.SetSettings(settings);
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(100);
  EXPECT_TRUE(Happened("phone:call"));
  EXPECT_TRUE(Happened("dial:connect"));
  dialUp_.idle = true;
  timers_.Advance(200);
  EXPECT_TRUE(Happened("ftp:upload")) << "upload does not wait for the call";
  EXPECT_TRUE(Happened("mail:send"));
  // Connect is called once, although the sequence kept polling while the dialler was busy.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "dial:connect"), 1);
}

TEST_F(AlarmSequencerTest, WithoutAutoDialUpUploadAndMailRunBesideTheCall) {
  // With dial-up off there is no link to wait for, so upload and mail start beside the running
  // call.
  dialUp_.on = false;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(200);
  EXPECT_TRUE(Happened("phone:call"));
  EXPECT_TRUE(Happened("ftp:upload"));
  EXPECT_TRUE(Happened("mail:send"));
  EXPECT_FALSE(Happened("dial:connect"));
  EXPECT_FALSE(phone_.finished);
}

TEST_F(AlarmSequencerTest, TerminatingHandlesTheDialUpLineAsAsked) {
  using Type = IDialUpChannel::DisconnectType;
  struct Case {
    const char* name;
    bool connected;
    Type type;
    int hangUp;
    const char* logged;     // dial-up line logged, or nullptr
    const char* disconnect;  // event, or nullptr
  };
  // A third argument of 1 forces a disconnect whether or not a link exists. With 0, the line is
  // kept ("ISP keep alive!") when there is no link or the type is kViaRemoteControl, and it is
  // disconnected normally only when linked with kAfterAlarmingFinished.
  const Case cases[] = {
      {"user: hang up", true, Type::kViaRemoteControl, 1, "ISP disconnected.", "dial:disconnect-forced"},
      {"user: hang up, no link", false, Type::kAfterAlarmingFinished, 1, nullptr, "dial:disconnect-forced"},
      {"remote, kept by remote control", true, Type::kViaRemoteControl, 0, "ISP keep alive!", nullptr},
      {"remote, no link", false, Type::kAfterAlarmingFinished, 0, "ISP keep alive!", nullptr},
      {"remote, after alarming", true, Type::kAfterAlarmingFinished, 0, "ISP disconnected.", "dial:disconnect"},
  };
  sequencer_.SetChannels(channels_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    log_.Clear();
    // Each case restarts from an unfinished call and an idle dialler, with the case's link state
    // and disconnect type.
    phone_.finished = false;
    dialUp_.idle = true;
    dialUp_.connected = c.connected;
    dialUp_.type = c.type;
    ASSERT_EQ(Start(), 1);
    timers_.Advance(100);  // the call runs
    // A first argument of 1 ends the sequence at once, logging "Start terminate alarming!" before
    // the dial-up line and "Alarming terminated!".
    sequencer_.TerminateAlarm(1, 1, c.hangUp);
    EXPECT_FALSE(sequencer_.IsRunning());
    std::vector<std::string> expected{"Start alarming...", "Start phone calling...",
                                      "Start terminate alarming!"};
    if (c.logged) expected.push_back(c.logged);
    expected.push_back("Alarming terminated!");
    EXPECT_EQ(LogTexts(), expected);
    // The link survives only when it was up and the case expects no disconnect event.
    EXPECT_EQ(dialUp_.connected, c.connected && !c.disconnect);
    if (c.disconnect) {
      EXPECT_TRUE(Happened(c.disconnect));
    }
    // Termination stops every channel, including mail and FTP, which had not yet started.
    for (const char* stop : {"sound:stop", "phone:hangup", "mail:stop", "ftp:stop"}) {
      EXPECT_TRUE(Happened(stop)) << stop;
    }
    // The aborted steps wind down: the call ends, the rest is skipped, no "after" script.
    phone_.finished = true;
    timers_.Advance(500);
    EXPECT_EQ(LogTexts().back(), "Alarming finished!");
    EXPECT_FALSE(Happened("ftp:upload"));
    EXPECT_FALSE(Happened("mail:send"));
    EXPECT_FALSE(Happened("script:after"));
  }
}

TEST_F(AlarmSequencerTest, EndOfTheAlarmPeriodFinishesAtTheNextPollAndLetsChannelsEnd) {
  dialUp_.on = false;
  mail_.done = false;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(200);  // call, upload and mail all running
  // A first argument of 0 marks the end of the alarm period: the sequence ends on its next poll
  // rather than at once.
  sequencer_.TerminateAlarm(0, 1, 0);
  EXPECT_TRUE(sequencer_.IsRunning()) << "finishes on the next poll";
  timers_.Advance(100);
  EXPECT_FALSE(sequencer_.IsRunning());
  EXPECT_EQ(LogTexts().back(), "Alarming finished!");
  EXPECT_FALSE(Logged("Start terminate alarming!"));
  EXPECT_TRUE(Happened("sound:stop"));
  EXPECT_TRUE(Happened("script:after"));
  // The running call, upload and mail are not stopped; they are left to end by themselves.
  for (const char* stop : {"phone:hangup", "mail:stop", "ftp:stop"}) EXPECT_FALSE(Happened(stop)) << stop;
}

TEST_F(AlarmSequencerTest, TerminatingWithoutASequenceLogsNoTerminationLines) {
  sequencer_.SetChannels(channels_);
  sequencer_.TerminateAlarm(1, 1, 1);  // a run stopped with no alarm
  EXPECT_TRUE(log_.Lines().empty());
  ASSERT_EQ(Start(), 1);
  timers_.Advance(100);
  // The first termination logs the two termination lines; the second finds no sequence and adds
  // nothing.
  sequencer_.TerminateAlarm(1, 1, 1);
  sequencer_.TerminateAlarm(1, 1, 1);  // the station closing after the stop
  const std::vector<std::string> texts = LogTexts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Alarming terminated!"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Start terminate alarming!"), 1);
}

TEST_F(AlarmSequencerTest, AMailOnItsWayNeitherHoldsTheAlarmNorIsCutShortByTheNext) {
  dialUp_.on = false;
  ftp_.autoDone = true;
  mail_.done = false;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(300);
  // While the call runs, the sequence holds the alarm.
  EXPECT_TRUE(sequencer_.HoldsAlarm()) << "the call still runs";
  phone_.finished = true;
  timers_.Advance(200);
  // Once the call has ended, the unfinished mail keeps the sequence running without holding the
  // alarm.
  EXPECT_TRUE(sequencer_.IsRunning()) << "the mail is on its way";
  EXPECT_FALSE(sequencer_.HoldsAlarm()) << "but it does not hold the alarm";

  // The alarm ends by its margin and a new one begins while the first mail is still going.
  sequencer_.TerminateAlarm(0, 1, 0);
  timers_.Advance(100);
  EXPECT_FALSE(sequencer_.IsRunning());
  // The new alarm's call ends at once, so only its mail can keep it waiting.
  phone_.autoFinish = true;
  ASSERT_EQ(Start(), 1);
  timers_.Advance(1000);
  // The second alarm's mail is not sent while the first one's sender is still busy.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "mail:send"), 1) << "the new mail waits for the sender";
  EXPECT_FALSE(sequencer_.HoldsAlarm());

  mail_.failure = "127.0.0.1:2525: greeting: the deadline of 60 s passed";
  mail_.succeeded = false;
  mail_.done = true;
  timers_.Advance(100);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "mail:send"), 2);
  const std::vector<std::string> texts = LogTexts();
  const auto failed = std::find(texts.begin(), texts.end(), "Sending uncompleted!");
  ASSERT_NE(failed, texts.end());
  ASSERT_NE(failed + 1, texts.end());
  // The failure reason is logged right after "Sending uncompleted!", and the waiting mail starts
  // right after that.
  EXPECT_EQ(*(failed + 1), "Mail not sent: " + mail_.failure);
  EXPECT_EQ(*(failed + 2), "Start sending mails...");
  EXPECT_FALSE(sequencer_.HoldsAlarm());
  mail_.done = true;
  timers_.Advance(200);
  EXPECT_FALSE(sequencer_.IsRunning());
}

TEST_F(AlarmSequencerTest, RefusalsLeaveTheSequencerUntouched) {
  AlarmSettings settings;
  settings.disableAll = true;
  sequencer_.SetSettings(settings);
  sequencer_.SetChannels(channels_);
  // With disableAll the refusal leaves no log line, no channel event and no completion timer.
  EXPECT_EQ(Start(), 0);
  EXPECT_FALSE(sequencer_.IsRunning());
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_TRUE(events_.empty());
  EXPECT_FALSE(timers_.HasTimer(CAlarmSequencer::kCompletionTimer));

  settings.disableAll = false;
  sequencer_.SetSettings(settings);
  ASSERT_EQ(Start(), 1);
  const std::size_t lines = log_.Lines().size();
  // A second start while one sequence runs is refused without logging anything.
  EXPECT_EQ(Start(), 0) << "one sequence at a time";
  EXPECT_EQ(log_.Lines().size(), lines);
}

TEST_F(AlarmSequencerTest, OnlyOnceLatchesUntilCleared) {
  AlarmSettings settings;
  settings.alarmOnce = true;
  sequencer_.SetSettings(settings);
  EXPECT_EQ(sequencer_.AlarmMayStart(), 1);
  ASSERT_EQ(Start(), 1);
  // Once an alarm has started under alarmOnce, AlarmMayStart answers 0 from then on, even after
  // the sequence has ended, until ClearOnceLatch.
  EXPECT_EQ(sequencer_.AlarmMayStart(), 0);
  EXPECT_EQ(sequencer_.AlarmMayStart(), 0) << "asking changes nothing";
  timers_.Advance(300);
  ASSERT_FALSE(sequencer_.IsRunning());
  EXPECT_EQ(Start(), 0);
  EXPECT_TRUE(sequencer_.OnceLatched());

  sequencer_.ClearOnceLatch();
  EXPECT_EQ(sequencer_.AlarmMayStart(), 1);
  EXPECT_EQ(Start(), 1);
  timers_.Advance(300);

  settings.alarmOnce = false;  // the latch only counts while "Only once" is on
  sequencer_.SetSettings(settings);
  EXPECT_EQ(sequencer_.AlarmMayStart(), 1);
  EXPECT_EQ(Start(), 1);
}

TEST_F(AlarmSequencerTest, ANewAlarmNeverInheritsTheStepsOfAnEarlierOne) {
  dialUp_.on = ftp_.on = mail_.on = false;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(100);  // the call runs
  sequencer_.TerminateAlarm(0, 1, 0);
  timers_.Advance(100);
  ASSERT_FALSE(sequencer_.IsRunning());
  // The earlier call ends only now and is still counted by its step.
  phone_.finished = true;
  phone_.on = false;
  // With the phone now off, a new alarm has no call to make; these 300 ms let the old step see its
  // call end.
  timers_.Advance(300);

  log_.Clear();
  ASSERT_EQ(Start(), 1);
  timers_.Advance(300);
  EXPECT_FALSE(sequencer_.IsRunning());
  // Only the start and finish lines appear: the earlier alarm's call step did not carry over into
  // this sequence.
  EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Start alarming...", "Alarming finished!"}));
}

TEST_F(AlarmSequencerTest, AChannelThatRefusesToStartCountsAsFinished) {
  struct Case {
    const char* name;
    bool* accept;
    const char* logged;
  };
  // In each case one channel refuses while the other two end at once; the refusal is logged as
  // "uncompleted" and the sequence still finishes.
  const Case cases[] = {{"phone", &phone_.accept, "Phone calling uncompleted!"},
                        {"ftp", &ftp_.accept, "Uploading uncompleted!"},
                        {"mail", &mail_.accept, "Sending uncompleted!"}};
  dialUp_.on = false;
  sequencer_.SetChannels(channels_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    phone_.accept = ftp_.accept = mail_.accept = true;
    phone_.autoFinish = ftp_.autoDone = mail_.autoDone = true;  // the others end at once
    *c.accept = false;
    log_.Clear();
    ASSERT_EQ(Start(), 1);
    timers_.Advance(400);
    EXPECT_FALSE(sequencer_.IsRunning());
    EXPECT_TRUE(Logged(c.logged));
    EXPECT_EQ(LogTexts().back(), "Alarming finished!");
  }
}

TEST_F(AlarmSequencerTest, ContinuousUploadFeedsPicturesWithoutHoldingTheSequence) {
  phone_.on = dialUp_.on = mail_.on = false;
  // Continuous upload feeds a picture every 1000 ms.
  ftp_.options.continuous = true;
  ftp_.options.continuousIntervalMs = 1000;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  timers_.Advance(200);
  ASSERT_TRUE(Happened("ftp:upload"));
  sequencer_.SetNewestPicture("/jpg/a.jpg");
  // After one interval the newest picture is handed to the FTP channel.
  timers_.Advance(1000);
  EXPECT_EQ(ftp_.fed, (std::vector<std::string>{"/jpg/a.jpg"}));
  EXPECT_TRUE(sequencer_.IsRunning()) << "the lists are still going up";

  // The sequence ends as soon as the lists are up, even though continuous upload goes on.
  ftp_.listDone = true;
  timers_.Advance(200);
  EXPECT_FALSE(sequencer_.IsRunning());
  EXPECT_TRUE(Logged("Uploading completed."));
  ftp_.nextPicture.clear();  // the worker took the picture
  sequencer_.SetNewestPicture("/jpg/b.jpg");
  timers_.Advance(1000);
  // Feeding continues on its own timer after the sequence has ended.
  EXPECT_EQ(ftp_.fed.back(), "/jpg/b.jpg") << "feeding goes on after the sequence";

  // The end of the alarm period asks the FTP channel to stop continuous upload and removes the
  // feed timer.
  sequencer_.TerminateAlarm(0, 1, 0);  // the alarm ends
  EXPECT_TRUE(Happened("ftp:stop-continuous"));
  EXPECT_FALSE(timers_.HasTimer(CAlarmSequencer::kUploadFeedTimer));
}

TEST_F(AlarmSequencerTest, JpegAndWebListsFollowTheUploadOptions) {
  test::CTempDir dir;
  // Files ending in ".jpg" in any case are listed; notes.txt and the directory named folder.jpg
  // are not.
  for (const char* name : {"b.jpg", "a.JPG", "notes.txt"}) test::WriteTextFile(dir.File(name), "x");
  std::filesystem::create_directory(dir.File("folder.jpg"));
  phone_.on = dialUp_.on = mail_.on = false;
  sequencer_.SetChannels(channels_);
  std::vector<std::string> files;
  // 14 web files, of which only the first 12 are expected in the upload list.
  for (int i = 0; i < 14; ++i) files.push_back("/web/f" + std::to_string(i));

  ftp_.autoDone = true;
  for (const bool on : {true, false}) {
    ftp_.options.lastAlarmJpegs = ftp_.options.webPageAndEvents = on;
    // 300 ms lets the previous sequence end before the next one starts.
    timers_.Advance(300);
    ASSERT_EQ(sequencer_.StartAlarm("/web/event.jpg", files, dir.Path()), 1);
    timers_.Advance(200);
    if (on) {
      // The JPEGs come sorted by name, so "a.JPG" precedes "b.jpg".
      EXPECT_EQ(ftp_.jpegs, (std::vector<std::string>{dir.File("a.JPG"), dir.File("b.jpg")}));
      EXPECT_EQ(ftp_.web, std::vector<std::string>(files.begin(), files.begin() + 12));
    } else {
      EXPECT_TRUE(ftp_.jpegs.empty());
      EXPECT_TRUE(ftp_.web.empty());
    }
  }
}

TEST_F(AlarmSequencerTest, AlarmMailCarriesTheEventPictureThenFollowUpsCarryTheNewest) {
  phone_.on = dialUp_.on = ftp_.on = false;
  mail_.options.continuous = true;
  mail_.options.continuousIntervalMs = 500;
  mail_.options.seriesLimit = true;
  mail_.options.seriesMax = 2;
  mail_.autoDone = true;
  sequencer_.SetChannels(channels_);
  ASSERT_EQ(Start(), 1);
  // A newer picture is set after the start but before the mail goes out; the alarm mail still
  // carries the event picture.
  sequencer_.SetNewestPicture("/jpg/1.jpg");  // saved before the alarm mail goes out
  timers_.Advance(400);
  ASSERT_EQ(mail_.attachments.size(), 1u);
  EXPECT_EQ(mail_.attachments[0], std::vector<std::string>{"/web/event_3.jpg"});
  EXPECT_FALSE(mail_.attachAlwaysFlags[0]);
  EXPECT_FALSE(sequencer_.IsRunning());
  // With continuous mail the sequence logs the follow-up start and finishes without waiting for
  // follow-ups.
  EXPECT_TRUE(Logged("Sending next pictures..."));

  // One 500 ms interval sends the first follow-up, carrying the newest picture with attachAlways
  // set.
  timers_.Advance(500);
  ASSERT_EQ(mail_.texts.size(), 2u) << "follow-ups go on after the sequence finished";
  EXPECT_EQ(mail_.texts[1], "Next picture...");
  EXPECT_EQ(mail_.attachments[1], std::vector<std::string>{"/jpg/1.jpg"});
  EXPECT_TRUE(mail_.attachAlwaysFlags[1]);
  // For 1000 ms no new picture arrives, so no mail is sent.
  timers_.Advance(1000);
  EXPECT_EQ(mail_.texts.size(), 2u) << "no new picture, no mail";
  // 2.jpg triggers the second follow-up (third mail), which reaches seriesMax 2, so 3.jpg is never
  // mailed and the series stops.
  sequencer_.SetNewestPicture("/jpg/2.jpg");
  timers_.Advance(500);
  sequencer_.SetNewestPicture("/jpg/3.jpg");
  timers_.Advance(500);
  EXPECT_EQ(mail_.texts.size(), 3u) << "the series stops at its maximum";
  EXPECT_EQ(sequencer_.FollowUpCount(), 2);
  EXPECT_EQ(LogTexts().back(), "Stop continuous sending.");
  EXPECT_FALSE(timers_.HasTimer(CAlarmSequencer::kContinuousMailTimer));
}

TEST_F(AlarmSequencerTest, FollowUpMailsEndWithTheAlarm) {
  phone_.on = dialUp_.on = ftp_.on = false;
  mail_.options.continuous = true;
  mail_.autoDone = true;
  sequencer_.SetChannels(channels_);
  // Both a termination (1) and a period end (0) must stop the follow-up series.
  for (const int terminate : {0, 1}) {
    SCOPED_TRACE(terminate);
    ASSERT_EQ(Start(), 1);
    timers_.Advance(300);
    ASSERT_TRUE(timers_.HasTimer(CAlarmSequencer::kContinuousMailTimer));
    sequencer_.TerminateAlarm(terminate, 1, 0);
    // 600 ms covers the poll at which a period end finishes the sequence.
    timers_.Advance(600);
    EXPECT_FALSE(timers_.HasTimer(CAlarmSequencer::kContinuousMailTimer));
    EXPECT_TRUE(Logged("Stop continuous sending."));
    sequencer_.SetNewestPicture("/jpg/late.jpg");
    const std::size_t sent = mail_.texts.size();
    timers_.Advance(2000);
    // A picture saved after the series stopped is never mailed.
    EXPECT_EQ(mail_.texts.size(), sent);
    log_.Clear();
  }
}

TEST_F(AlarmSequencerTest, AlarmMailTextNamesTheStationAndHowToReachIt) {
  phone_.on = dialUp_.on = ftp_.on = false;
  sequencer_.SetChannels(channels_);
  AlarmStationInfo info{true, "Garage", "192.0.2.7", 8080};
  sequencer_.SetStationInfoSource([&] { return info; });
  mail_.autoDone = true;
  ASSERT_EQ(Start(), 1);
  timers_.Advance(400);
  ASSERT_EQ(mail_.texts.size(), 1u);
  // The stamp comes from the fixed clock, written out in long form, followed by the station name,
  // the address and the port.
  EXPECT_EQ(mail_.texts[0],
            "Alarm! Motion detected by Korvan at Tuesday, March 05, 2024 14:07:09. Server's "
            "name: Garage Please point to Http:\\\\192.0.2.7:8080 to see images.");

  info.httpRunning = false;
  // With a 600-character name the mail text is cut to 500 characters.
  info.name = std::string(600, 'n');
  ASSERT_EQ(Start(), 1);
  timers_.Advance(400);
  ASSERT_EQ(mail_.texts.size(), 2u);
  EXPECT_EQ(mail_.texts[1].size(), 500u);
  EXPECT_EQ(mail_.texts[1].rfind("Alarm! Motion detected by Korvan at Tuesday, March 05, 2024 "
                                 "14:07:09. Server's name: nnn", 0), 0u);
}

TEST_F(AlarmSequencerTest, RegistrationReportFollowsItsSwitchesAndPeriods) {
  std::vector<bool> reports;
  // Each report tells whether an alarm is running.
  sequencer_.SetReporter([&](bool alarming) { reports.push_back(alarming); });
  AlarmSettings settings;
  settings.korvanUrl = "central.example";
  settings.aliveTime = 60;
  sequencer_.SetSettings(settings);

  timers_.Advance(100);
  // The first report comes within 100 ms of start-up, and the period then becomes aliveTime
  // seconds: 60 s gives 60000 ms.
  EXPECT_EQ(reports, std::vector<bool>{false}) << "first report soon after start-up";
  EXPECT_EQ(timers_.TimerInterval(CAlarmSequencer::kReportTimer), 60000u);

  ASSERT_EQ(Start(), 1);
  timers_.Advance(100);
  // Starting an alarm reports at once, with true.
  EXPECT_EQ(reports, (std::vector<bool>{false, true})) << "an alarm reports at once";
  sequencer_.TerminateAlarm(1, 1, 1);
  reports.clear();

  struct Case {
    bool sendIp;
    bool sendAlways;
    const char* url;
    bool reported;
  };
  // Only with sendIp and sendAlways both on and a non-empty URL does a dial-up connection bring a
  // report.
  for (const Case& c : {Case{true, true, "central.example", true}, Case{true, false, "central.example", false},
                        Case{false, true, "central.example", false}, Case{true, true, "", false}}) {
    settings.sendIp = c.sendIp;
    settings.sendAlways = c.sendAlways;
    settings.korvanUrl = c.url;
    sequencer_.SetSettings(settings);
    sequencer_.OnDialUpConnected();
    timers_.Advance(100);
    EXPECT_EQ(reports.size(), c.reported ? 1u : 0u) << c.sendIp << c.sendAlways << c.url;
    reports.clear();
  }
}

TEST_F(AlarmSequencerTest, DialUpMessagesOfThisCameraMailTheNoteAndReport) {
  // The station is camera 2, so only messages ending in "CAM2" are acted on.
  test::CScopedStation station("/srv/korvan/", 2);
  CMessageBus bus;
  sequencer_.SetChannels(channels_);
  sequencer_.SetStationInfoSource([] { return AlarmStationInfo{false, "Gate", "198.51.100.4", 80}; });
  sequencer_.SubscribeDialUpMessages(bus);
  // A message named for camera 1 is ignored.
  bus.Send(bus.RegisterMessage("Korvan Send Dial-up Mail Message CAM1"), 0, 0);
  EXPECT_TRUE(notification_.texts.empty()) << "another camera's message";
  bus.Send(bus.RegisterMessage("Korvan Send Dial-up Mail Message CAM2"), 0, 0);
  ASSERT_EQ(notification_.texts.size(), 1u);
  // The dial-up note goes through the notification channel; when the HTTP server is not running,
  // the text says so instead of giving a link.
  EXPECT_EQ(notification_.texts[0],
            "Dial-up connection estabilished at Tuesday, March 05, 2024 14:07:09. Server's name: "
            "Gate Server's IP: 198.51.100.4 . The HTTP server is not running, in this case you "
            "can't connect to the Korvan server.");
  EXPECT_TRUE(mail_.texts.empty()) << "the alarm mail sender is not used";

  timers_.Advance(1000);  // the start-up report is done; the period is long now
  bus.Send(bus.RegisterMessage("Korvan Dial-up Connected Message CAM2"), 0, 0);
  // A dial-up connected message brings the report period back to 100 ms.
  EXPECT_EQ(timers_.TimerInterval(CAlarmSequencer::kReportTimer), 100u);
}

}  // namespace
}  // namespace korvan
