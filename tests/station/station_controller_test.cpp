#include "station/station_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/archive_test_support.h"
#include "capture/headless_capture_ui.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/temp_dir.h"
#include "image/frame_jpeg.h"
#include "platform/file_bytes.h"
#include "platform/manual_timer_host.h"
#include "settings/settings_key.h"
#include "settings/settings_section.h"
#include "station/recording_main_view.h"
#include "station/room_scene.h"
#include "station/scripted_device.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

using namespace std::chrono_literals;

constexpr int kScriptedType = 99;
test::CScriptedDevice* g_device = nullptr;  // the device the station made last

std::unique_ptr<CCaptureDevice> MakeScriptedDevice() {
  auto device = std::make_unique<test::CScriptedDevice>(64, 48);
  g_device = device.get();
  return device;
}
constexpr DeviceKind kScriptedKinds[] = {{kScriptedType, MakeScriptedDevice}};

class StationControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CSettingsKey key;
    ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "Capture"), kSettingsOk);
    SaveDword(key, "DeviceType", kScriptedType);
    SaveDword(key, "SelectedDevice", 0);
    prefs_.autoStart = false;
    // The web side has tests of its own; these never take the machine's port 80.
    prefs_.webServer = false;
    alarm_.downcount = false;
    archive_.jpgEnable = false;
    archive_.aviEnable = false;
  }
  void TearDown() override {
    if (g_device != nullptr) g_device->RunFree();
    dlg_.reset();
    g_device = nullptr;
  }

  // Stores the settings of the fixture and opens the window, in a station directory with its
  // web root.
  void Open() {
    std::filesystem::create_directories(station_.File("web"));
    ASSERT_TRUE(SavePreferences(prefs_));
    ASSERT_TRUE(SaveAlarmSettings(alarm_));
    ASSERT_TRUE(SaveArchiveSwitches(archive_));
    ASSERT_TRUE(SaveJpgArchiveSettings(jpg_));
    StationControllerOptions options;
    options.captureUi = &ui_;
    options.bus = &bus_;
    options.deviceKinds = kScriptedKinds;
    options.alarmChanged = [this](bool on, const std::string&) { alarmChanges_.push_back(on); };
    dlg_ = std::make_unique<CStationController>(timers_, view_, options);
    ASSERT_TRUE(dlg_->Initialise());
    ASSERT_NE(g_device, nullptr);
  }
  // Starts a run and lets the first frames through; the motion hold is then set by hand, as
  // the processing thread waits for the next frame.
  void Start() {
    dlg_->StartMonitoring(false);
    ASSERT_TRUE(dlg_->Running());
    for (int i = 0; i < 3; ++i) g_device->PushUniform(50);
    ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(1, 20s));
    timers_.Advance(50);  // the news of the first picture, and the auto-start look
    ASSERT_FALSE(dlg_->StartPending());
  }
  void SetHold(int hold) { dlg_->Pipeline().Proc().SetMotionHold(hold); }
  // Motion on an armed run: the next alarm decision raises the alarm.
  void RaiseAlarm() {
    SetHold(5);
    timers_.Advance(50);
    ASSERT_TRUE(dlg_->AlarmOn());
  }
  // Hands the device one grab's outcome and waits until the capture thread has done with it
  // (it then waits in its next grab).
  void Grab(GrabOutcome outcome, test::CScriptedDevice::Painter painter = {}) {
    g_device->Push(outcome, std::move(painter));
    g_device->WaitEntered(++grabs_ + 1);
  }
  bool Logged(const std::string& text) const {
    const auto& lines = dlg_->Log().Lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    });
  }

  test::CPrivateTextTable texts_;
  test::CTempEnvDir settings_{"KORVAN_SETTINGS_DIR"};
  test::CTempDir station_;
  test::CScopedStation scoped_{station_.Path() + "/", kNoCamera};
  CManualTimerHost timers_;
  test::CRecordingMainView view_;
  CHeadlessCaptureUi ui_;
  CMessageBus bus_;
  Preferences prefs_;
  AlarmSettings alarm_;
  ArchiveSwitches archive_;
  JpgArchiveSettings jpg_;
  std::vector<bool> alarmChanges_;  // what alarmChanged was told, in order
  int grabs_ = 0;                   // grabs handed over by Grab
  std::unique_ptr<CStationController> dlg_;
};

TEST_F(StationControllerTest, MotionRaisesAnAlarmThatEndsAfterTheMargin) {
  alarm_.marginTime = 2;
  Open();
  Start();
  EXPECT_TRUE(dlg_->Armed()) << "no countdown: armed at once";
  EXPECT_EQ(view_.armings, 1) << "and the view is told";
  EXPECT_TRUE(view_.alternate[kButtonStart]) << "the start button shows Stop";
  SetHold(5);
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->AlarmOn());
  EXPECT_TRUE(Logged("Start alarming..."));
  timers_.Advance(100);
  EXPECT_FALSE(view_.inactive[kButtonClearAlarm]);
  EXPECT_TRUE(view_.on[kButtonStatus]);
  SetHold(0);
  timers_.Advance(1900);
  EXPECT_TRUE(dlg_->AlarmOn()) << "the margin runs from the last tick with motion";
  timers_.Advance(200);
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_TRUE(Logged("Alarming finished!"));
  timers_.Advance(100);
  EXPECT_TRUE(view_.inactive[kButtonClearAlarm]);
}

TEST_F(StationControllerTest, QuietRunWaitsForNewsInsteadOfTicking) {
  alarm_.marginTime = 1;
  Open();
  Start();
  timers_.Advance(100);
  EXPECT_FALSE(timers_.HasTimer(kAlarmDecisionTimer)) << "no motion: the decision rests";
  ASSERT_TRUE(timers_.HasTimer(kPictureWatchTimer)) << "set for when the source would be silent";
  EXPECT_GT(*timers_.TimerInterval(kPictureWatchTimer), 10000u);

  SetHold(5);  // told by the processing thread: the decision wakes
  timers_.Advance(50);
  ASSERT_TRUE(dlg_->AlarmOn());
  SetHold(0);
  timers_.Advance(1500);
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_FALSE(timers_.HasTimer(kAlarmDecisionTimer)) << "rests again once motion is over";
  EXPECT_FALSE(view_.on[kButtonStatus]) << "the buttons follow the alarm without a poll";
}

// The web status is kept in step with each change as it happens, so a quiet station has no timer
// due for a second and more: nothing looks at the station while nothing happens.
TEST_F(StationControllerTest, TheWebStatusFollowsEachChangeWithoutAnyoneLooking) {
  alarm_.marginTime = 1;
  alarm_.alarmOnce = true;
  Open();
  const CWebStation& web = dlg_->WebStation();
  EXPECT_FALSE(web.Status().running);
  Start();
  EXPECT_TRUE(web.Status().running);
  EXPECT_TRUE(web.Status().detecting);
  timers_.Advance(1000);  // the start-up's one-shot timers and the first report
  ASSERT_TRUE(timers_.NextDueMs().has_value());
  EXPECT_GE(*timers_.NextDueMs() - timers_.NowMs(), 1000) << "a quiet station wakes at most once a second";

  dlg_->SetMotionDetection(false);
  EXPECT_FALSE(web.Status().detecting);
  dlg_->SetMotionDetection(true);
  EXPECT_TRUE(web.Status().detecting);

  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  EXPECT_TRUE(web.Status().alarmOn);
  EXPECT_TRUE(web.Status().onlyOnceUsed);
  EXPECT_EQ(web.Status().eventImages[0], dlg_->Events()[0].Image());
  EXPECT_FALSE(web.Status().eventImages[0].empty());
  SetHold(0);
  while (dlg_->AlarmOn() && timers_.NowMs() < 600000) timers_.Advance(100);
  EXPECT_FALSE(web.Status().alarmOn);
  dlg_->Sequencer().ClearOnceLatch();
  EXPECT_FALSE(web.Status().onlyOnceUsed);

  g_device->RunFree();  // lets the capture thread end its grab
  dlg_->StopMonitoring();
  EXPECT_FALSE(web.Status().running);
  timers_.RunPosted();
  EXPECT_FALSE(web.Status().detecting) << "the processing thread's news of its end";
}

TEST_F(StationControllerTest, MinimumLengthIgnoresShortMotion) {
  alarm_.minimum = true;
  alarm_.minimumLength = 1000;
  Open();
  Start();
  SetHold(5);
  timers_.Advance(50);
  SetHold(0);
  timers_.Advance(2000);
  EXPECT_FALSE(dlg_->AlarmOn()) << "one frame of motion is not enough";
  SetHold(5);
  timers_.Advance(1000);
  EXPECT_FALSE(dlg_->AlarmOn()) << "950 ms since motion began";
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->AlarmOn());
}

TEST_F(StationControllerTest, ContinueMarginHoldsTheAlarmUntilCleared) {
  alarm_.marginType = 1;
  Open();
  Start();
  SetHold(5);
  timers_.Advance(50);
  SetHold(0);
  timers_.Advance(600000);
  EXPECT_TRUE(dlg_->AlarmOn());
  dlg_->OnCommand(kButtonClearAlarm);
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_FALSE(Logged("Alarming terminated!")) << "the sequence had finished long before: nothing to terminate";
}

TEST_F(StationControllerTest, ZeroMarginEndsOnceMotionAndTheSequenceHaveStopped) {
  alarm_.marginTime = 0;
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  SetHold(0);
  std::int64_t waited = 0;
  while (dlg_->AlarmOn() && waited < 2000) {
    timers_.Advance(50);
    waited += 50;
    if (dlg_->AlarmOn()) continue;
    EXPECT_FALSE(dlg_->Sequencer().IsRunning()) << "never before the sequence has finished";
  }
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_LE(waited, 500);
}

TEST_F(StationControllerTest, AlarmRequestWaitsUntilTheRunIsArmed) {
  alarm_.downcount = true;
  alarm_.downTime = 5;
  Open();
  Start();
  EXPECT_FALSE(dlg_->Armed());
  dlg_->RequestAlarm();
  timers_.Advance(4000);
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_TRUE(dlg_->AlarmRequested());
  EXPECT_EQ(view_.armings, 0);
  timers_.Advance(1200);
  ASSERT_TRUE(dlg_->Armed());
  EXPECT_EQ(view_.armings, 1) << "the view hears when the countdown has ended";
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->AlarmOn());
  EXPECT_FALSE(dlg_->AlarmRequested()) << "consumed by the alarm";
}

TEST_F(StationControllerTest, StopDuringAnAlarmTerminatesTheSequenceInstead) {
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  g_device->RunFree();
  dlg_->OnCommand(kButtonStart);
  EXPECT_FALSE(dlg_->Running());
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_TRUE(Logged("Start terminate alarming!"));
  EXPECT_FALSE(dlg_->Sequencer().IsRunning());
  EXPECT_FALSE(dlg_->Pipeline().Proc().LoopRunning());
  EXPECT_FALSE(view_.alternate[kButtonStart]);
}

TEST_F(StationControllerTest, ButtonsHeldInactiveSayWhatMustEndFirst) {
  Open();
  const int setup[] = {kButtonLogs, kButtonPreferences, kButtonAlarm, kButtonDevices};
  for (int id : setup) EXPECT_EQ(view_.hint[id], "") << id;
  Start();
  for (int id : setup) {
    EXPECT_TRUE(view_.inactive[id]) << id;
    EXPECT_EQ(view_.hint[id], "Stop monitoring first") << id;
  }

  // The alarm settings window holds the others while it is open, whatever the run says.
  dlg_->OnCommand(kButtonAlarm);
  for (int id : {kButtonPreferences, kButtonStart, kButtonLive, kButtonClearAlarm}) {
    EXPECT_TRUE(view_.inactive[id]) << id;
    EXPECT_EQ(view_.hint[id], "Close the alarm settings first") << id;
  }
  dlg_->OnAlarmSettingsClosed();
  EXPECT_EQ(view_.hint[kButtonPreferences], "Stop monitoring first");
  EXPECT_EQ(view_.hint[kButtonStart], "");
  EXPECT_FALSE(view_.inactive[kButtonStart]);

  g_device->RunFree();
  dlg_->OnCommand(kButtonStart);
  ASSERT_FALSE(dlg_->Running());
  for (int id : setup) {
    EXPECT_FALSE(view_.inactive[id]) << id;
    EXPECT_EQ(view_.hint[id], "") << id;
  }
}

TEST_F(StationControllerTest, TheLiveViewComesBackWithTheNextRunAsItWasAtTheStop) {
  Open();
  Start();
  dlg_->ToggleLive();
  ASSERT_TRUE(view_.liveShown);
  g_device->RunFree();
  dlg_->OnCommand(kButtonStart);
  EXPECT_FALSE(view_.liveShown) << "no live view without a run";

  dlg_->OnCommand(kButtonStart);
  ASSERT_TRUE(dlg_->Running());
  EXPECT_TRUE(view_.liveShown);
  EXPECT_TRUE(dlg_->LiveShown());
  EXPECT_TRUE(view_.inactive[kButtonLive]) << "shown, as after the button";

  // Closed during the run, it stays closed at the next one.
  dlg_->OnLiveClosed();
  dlg_->OnCommand(kButtonStart);
  dlg_->OnCommand(kButtonStart);
  ASSERT_TRUE(dlg_->Running());
  EXPECT_FALSE(view_.liveShown);
}

TEST_F(StationControllerTest, MotionSwitchedOffLetsTheAlarmEndByItsMargin) {
  alarm_.marginTime = 1;
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  dlg_->OnCommand(kButtonMotion);
  EXPECT_FALSE(dlg_->Pipeline().Proc().motionEnabled.load());
  SetHold(0);  // what the processing thread does with detection off
  timers_.Advance(1200);
  EXPECT_FALSE(dlg_->AlarmOn());
  EXPECT_TRUE(dlg_->Running()) << "the run goes on";
  dlg_->RequestAlarm();
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->AlarmOn()) << "only a request raises alarms now";
}

TEST_F(StationControllerTest, SlowSourceStartsMonitoringWithItsFirstPicture) {
  Open();
  g_device->SetExpectedFrameIntervalMs(30000);  // a picture file looked at every 30 s
  dlg_->StartMonitoring(false);
  for (int i = 0; i < 3; ++i) Grab(kGrabNoFrameYet);
  timers_.Advance(29950);
  EXPECT_TRUE(dlg_->Running());
  EXPECT_TRUE(dlg_->StartPending());
  EXPECT_FALSE(dlg_->Armed());
  EXPECT_TRUE(view_.notices.empty()) << "30 s is this source's pace, not a silence";
  Grab(kGrabFrame, test::RoomScene(false));
  timers_.RunPosted();
  EXPECT_FALSE(dlg_->StartPending());
  EXPECT_TRUE(dlg_->Armed());
  EXPECT_TRUE(view_.notices.empty());
}

// An archive that cannot take the pictures: the alarm still runs, the reason is told once in the
// log and, with a window, in a message, and once the archive takes pictures again the alarm's
// saving picks up, told once too.
TEST_F(StationControllerTest, AlarmWhosePicturesAreLostSaysWhyOnceAndWhenTheyAreSavedAgain) {
  archive_.jpgEnable = true;
  ASSERT_TRUE(test::WriteTextFile(station_.File("jpg"), "a file where the archive should be"));
  jpg_.dir = station_.File("jpg") + "/";
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  const std::string told = std::string(kPicturesLostMessage) + ": cannot create directory " + jpg_.dir;
  ASSERT_EQ(view_.notices.size(), 1u);
  EXPECT_EQ(view_.notices[0].rfind(told, 0), 0u) << view_.notices[0];
  EXPECT_TRUE(Logged(view_.notices[0]));
  for (int i = 0; i < 5; ++i) {
    Grab(kGrabFrame, test::RoomScene(true));
    timers_.Advance(1000);
  }
  EXPECT_EQ(view_.notices.size(), 1u);

  std::filesystem::remove(station_.File("jpg"));
  Grab(kGrabFrame, test::RoomScene(true));
  timers_.Advance(1000);
  ASSERT_EQ(view_.notices.size(), 2u);
  EXPECT_EQ(view_.notices[1], kPicturesSavedAgainMessage);
  EXPECT_TRUE(Logged(kPicturesSavedAgainMessage));
  EXPECT_FALSE(test::FileNames(dlg_->AlarmJpegDir()).empty());
}

TEST_F(StationControllerTest, SilentSourceIsReportedOnceAndWatchedOn) {
  alarm_.marginTime = 2;
  Open();
  dlg_->StartMonitoring(false);
  // The source promises a picture every second: the wait allows one missed picture and a margin.
  timers_.Advance(2 * kDefaultFrameIntervalMs + kSilenceMarginMs - 50);
  EXPECT_TRUE(view_.notices.empty());
  timers_.Advance(50);
  ASSERT_EQ(view_.notices, std::vector<std::string>{kNoPicturesYetMessage});
  timers_.Advance(600000);
  EXPECT_EQ(view_.notices.size(), 1u) << "told once";
  EXPECT_TRUE(dlg_->Running()) << "the run keeps waiting";
  EXPECT_TRUE(dlg_->StartPending());

  for (int i = 0; i < 3; ++i) Grab(kGrabFrame, test::RoomScene(false));
  timers_.RunPosted();
  EXPECT_TRUE(dlg_->Armed());
  EXPECT_EQ(view_.notices.back(), kPicturesCameMessage);

  // Pictures stop in the middle of an alarm: told once, and the old motion no longer holds it.
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  timers_.Advance(2 * kDefaultFrameIntervalMs + kSilenceMarginMs);
  ASSERT_EQ(view_.notices.size(), 3u);
  EXPECT_EQ(view_.notices.back(), kPicturesStoppedMessage);
  EXPECT_EQ(dlg_->Pipeline().Proc().motionHold.load(), 0);
  timers_.Advance(60000);
  EXPECT_EQ(view_.notices.size(), 3u);
  EXPECT_FALSE(dlg_->AlarmOn()) << "ended by its margin";
  EXPECT_TRUE(dlg_->Running());

  Grab(kGrabFrame, test::RoomScene(false));
  timers_.RunPosted();
  ASSERT_EQ(view_.notices.size(), 4u);
  EXPECT_EQ(view_.notices.back(), kPicturesBackMessage);
}

TEST_F(StationControllerTest, SlowPicturesKeepTheirMotionForTheMinimumLength) {
  alarm_.minimum = true;
  alarm_.minimumLength = 6000;
  Open();
  EXPECT_EQ(dlg_->Alarm().minimumLength, kMaxMinimumLength) << "the longest the setting allows";
  g_device->SetExpectedFrameIntervalMs(4000);
  dlg_->StartMonitoring(false);
  for (int i = 0; i < 3; ++i) Grab(kGrabFrame, test::RoomScene(false));
  ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(1, 20s));
  timers_.RunPosted();
  ASSERT_TRUE(dlg_->Armed());

  // A picture every 4 s with the intruder in it; in between the source has nothing new, as a
  // picture file has between its looks.
  auto picture = [&](int number) {
    Grab(kGrabFrame, test::RoomScene(true, number));
    ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(grabs_ - 2, 20s));
    ASSERT_EQ(dlg_->Pipeline().Proc().motionHold.load(), kMotionHoldFrames) << "picture " << number;
  };
  picture(1);
  for (int step = 1; step <= 8; ++step) {
    timers_.Advance(500);
    if (step == 8) break;
    Grab(kGrabNoFrameYet);
    ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(grabs_ - 2, 20s));
  }
  EXPECT_FALSE(dlg_->AlarmOn()) << "motion since the tick after the picture: 3950 ms";
  picture(2);
  timers_.Advance(100);
  EXPECT_TRUE(dlg_->AlarmOn()) << "4000 ms of motion without a break";
}

TEST_F(StationControllerTest, ClosingDuringAnAlarmEndsItAsAStopDoes) {
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  g_device->RunFree();
  dlg_->Close();
  EXPECT_EQ(alarmChanges_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Logged("Start terminate alarming!"));
  EXPECT_TRUE(Logged("Alarming terminated!"));
  EXPECT_FALSE(dlg_->Sequencer().IsRunning());
}

// A device that tells no frame size yet (a camera that is not there) does not keep monitoring
// from starting: the run waits while the capture thread tries it again after growing pauses, its
// failure is told once, and the run begins when the device comes.
TEST_F(StationControllerTest, SizelessDeviceIsWaitedForAndItsFailureToldOnce) {
  test::CRecordingPresenter presenter;
  Open();
  g_device->SetSize(0, 0);
  dlg_->OnCommand(kButtonDevices);  // takes the device's size, as after the Devices dialog
  EXPECT_TRUE(presenter.shown.empty()) << "no size yet is normal until a run asks for it";
  dlg_->StartMonitoring(false);
  EXPECT_TRUE(dlg_->Running());
  EXPECT_TRUE(dlg_->StartPending());
  EXPECT_TRUE(view_.alternate[kButtonStart]);

  CCaptureThread& capture = dlg_->Pipeline().Capture();
  const auto triesMade = [&](long long count) {
    std::unique_lock lock(capture.FrameLock());
    return capture.FrameGrabbed().wait_for(lock, 20s, [&] { return capture.Starts() >= count; });
  };
  const auto advance = [&](std::int64_t ms) {
    timers_.Advance(ms);
    capture.ClockMoved();
  };
  ASSERT_TRUE(triesMade(1));
  timers_.RunPosted();
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_NE(presenter.shown[0].find("There was an error while initializing capture device."), std::string::npos);
  advance(1000);
  ASSERT_TRUE(triesMade(2));
  timers_.RunPosted();
  EXPECT_EQ(presenter.shown.size(), 1u) << "told once";
  EXPECT_EQ(dlg_->Pipeline().Detector().Start(dlg_->Pipeline().Proc().SmallImage().View()), 0)
      << "the freed detection picture is not read";

  // Between two tries the capture thread leaves the device alone: it comes with a size.
  g_device->SetSize(64, 48);
  advance(2000);
  ASSERT_TRUE(triesMade(3));
  for (int i = 0; i < 2000 && !dlg_->Pipeline().Proc().LoopRunning(); ++i) {
    timers_.RunPosted();  // the news that the search has ended comes from the capture thread
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(dlg_->Pipeline().Proc().LoopRunning()) << "the run began with the device";
  for (int i = 0; i < 3; ++i) g_device->PushUniform(50);
  ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(1, 20s));
  timers_.Advance(50);
  EXPECT_FALSE(dlg_->StartPending()) << "monitoring begins with the first picture";
  EXPECT_EQ(dlg_->Pipeline().FrameWidth(), 64);
  EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(StationControllerTest, AutoStartArmsAndAutoAlarmingRaisesAnAlarm) {
  prefs_.autoStart = true;
  prefs_.autoAlarming = true;
  Open();
  for (int i = 0; i < 3; ++i) g_device->PushUniform(50);
  timers_.Advance(50);
  ASSERT_TRUE(dlg_->Running());
  ASSERT_TRUE(dlg_->Pipeline().WaitForFrames(20s));
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->Armed());
  timers_.Advance(50);
  EXPECT_TRUE(dlg_->AlarmOn());
  timers_.Advance(500);
  EXPECT_EQ(view_.splashClosed, 1);
  EXPECT_EQ(view_.caption, ResolveCameraSuffix("Tessaro 3.0 #CAM", kNoCamera));
}

TEST_F(StationControllerTest, ClearAlarmMessageStopsARun) {
  Open();
  Start();
  g_device->RunFree();
  bus_.Send(bus_.RegisterMessage(ResolveCameraSuffix("Korvan Clear Alarm Message #CAM", kNoCamera)), 0, 0);
  EXPECT_FALSE(dlg_->Running());
}

TEST_F(StationControllerTest, AlarmPicturesGoIntoOneDirectoryPerAlarm) {
  archive_.jpgEnable = true;
  jpg_.dir = station_.File("jpg") + "/";
  jpg_.saveRateMs = 500;
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  const std::string dir = dlg_->AlarmJpegDir();
  EXPECT_EQ(dir.rfind(jpg_.dir, 0), 0u) << dir;
  for (int i = 0; i < 3; ++i) {
    g_device->PushUniform(static_cast<std::uint8_t>(60 + i));
    ASSERT_TRUE(dlg_->Pipeline().Proc().WaitProcessed(2 + i, 20s));
    timers_.Advance(500);
  }
  EXPECT_EQ(test::FileNames(dir).size(), 3u);
  dlg_->EndAlarm(true, false);
  EXPECT_FALSE(dlg_->AlarmOn());
}

// The event of an alarm: the list in the web root with the new record first, its picture at once
// and the second one a second later, both at the frame size.
TEST_F(StationControllerTest, AlarmAddsAnEventWithItsTwoPictures) {
  test::CScopedStation camera{station_.Path() + "/", 3};
  Open();
  Start();
  ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
  const std::string webRoot = station_.Path() + "/web/";
  std::vector<std::uint8_t> file;
  ASSERT_TRUE(ReadFileBytes(webRoot + "eventlist_CAM3.bin", file, 4096));
  EXPECT_EQ(file.size(), kEventListBytes);
  CEventList stored(webRoot, 3);
  stored.Load();
  ASSERT_NE(stored.Newest(), nullptr);
  EXPECT_EQ(stored[0].id, 1);
  EXPECT_EQ(stored[0].Image(), "event_1_CAM3.jpg");
  EXPECT_EQ(stored[0].imageX, 64);
  EXPECT_EQ(stored[0].imageY, 48);
  CFrameImage picture;
  ASSERT_TRUE(DecodeJpegFile(webRoot + "event_1_CAM3.jpg", picture));
  EXPECT_EQ(picture.Width(), 64);
  EXPECT_EQ(picture.Height(), 48);
  EXPECT_FALSE(std::filesystem::exists(webRoot + "event_1_2_CAM3.jpg")) << "not before a second has passed";
  timers_.Advance(1000);
  ASSERT_TRUE(DecodeJpegFile(webRoot + "event_1_2_CAM3.jpg", picture));
  EXPECT_EQ(picture.Width(), 64);
  EXPECT_EQ(picture.Height(), 48);
}

TEST_F(StationControllerTest, ElevenAlarmsLeaveTheTenNewestEvents) {
  Open();
  Start();
  for (int i = 0; i < 11; ++i) {
    ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
    timers_.Advance(1000);
    dlg_->EndAlarm(true, false);
  }
  for (std::size_t i = 0; i < kEventListLength; ++i) EXPECT_EQ(dlg_->Events()[i].id, static_cast<int>(11 - i));
  CEventList stored(station_.Path() + "/web/", kNoCamera);
  stored.Load();
  EXPECT_EQ(stored.Records(), dlg_->Events().Records()) << "saved after each event";
  EXPECT_TRUE(std::filesystem::exists(station_.Path() + "/web/event_11_2.jpg"));
}

TEST_F(StationControllerTest, OnlyOnceRecordsTheFirstAlarmAlone) {
  alarm_.alarmOnce = true;
  Open();
  Start();
  for (int i = 0; i < 2; ++i) {
    ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
    timers_.Advance(1000);
    dlg_->EndAlarm(true, false);
  }
  EXPECT_EQ(dlg_->Events()[0].id, 1);
  EXPECT_TRUE(dlg_->Events()[1].Empty());
  EXPECT_FALSE(std::filesystem::exists(station_.Path() + "/web/event_2.jpg"));
}

// The events pages: page 0 at the opening, then the other page of the pair for each event, and
// the copy the alarm's mail and upload carry.
TEST_F(StationControllerTest, EventsPagesTakeTurnsAndTheAlarmGetsItsCopy) {
  Open();
  const std::string webRoot = station_.Path() + "/web/";
  EXPECT_EQ(dlg_->EventsPages().CurrentPage(), webRoot + "events___0.html");
  EXPECT_NE(test::ReadTextFile(webRoot + "events___0.html").find("image_10=\"noimage.gif\""), std::string::npos);
  Start();
  for (int alarm = 1; alarm <= 2; ++alarm) {
    ASSERT_NO_FATAL_FAILURE(RaiseAlarm());
    const std::string page = webRoot + "events___" + std::to_string(alarm % 2) + ".html";
    EXPECT_EQ(dlg_->EventsPages().CurrentPage(), page);
    const std::string text = test::ReadTextFile(page);
    EXPECT_NE(text.find("name_1=\"Event ID: " + std::to_string(alarm) + "<BR>"), std::string::npos) << text;
    EXPECT_EQ(test::ReadTextFile(webRoot + "events.html"), text);
    timers_.Advance(1000);
    dlg_->EndAlarm(true, false);
  }
}

TEST_F(StationControllerTest, MissingSkinEndsTheWindowAfterClosingTheSplash) {
  view_.skinLoads = false;
  ASSERT_TRUE(SavePreferences(prefs_));
  StationControllerOptions options;
  options.captureUi = &ui_;
  options.bus = &bus_;
  options.deviceKinds = kScriptedKinds;
  CStationController dlg(timers_, view_, options);
  EXPECT_FALSE(dlg.Initialise());
  EXPECT_EQ(view_.splashClosed, 1);
}

}  // namespace
}  // namespace korvan
