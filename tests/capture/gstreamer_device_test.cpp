// The pipeline source on real GStreamer pipelines: test sources, a picture file and a refused
// network address on loopback.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <thread>

#include "capture/capture_test_env.h"
#include "capture/device_kinds.h"
#include "capture/gstreamer_device.h"
#include "common/free_port.h"
#include "common/child_process.h"
#include "image/frame_image.h"
#include "platform/machine_key.h"
#include "settings/settings_section.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

using test::Bgr;
using test::Near;

constexpr Bgr kRed{0, 0, 255};

// The frame's colours as the station would show them.
CFrameImage Colours(const CCameraFrame& frame) {
  CFrameImage bgr;
  EXPECT_TRUE(ConvertToBgr(frame, bgr));
  return bgr;
}

class GStreamerDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureGStreamer());
    savedKey_ = App().machineKey;
    App().machineKey = MachineKeyFromIdentity("uuid:gstreamer-test");
  }
  void TearDown() override { App().machineKey = savedKey_; }

  // A device on `text` of `kind`, opened, with its size learned.
  void Configure(GStreamerSourceKind kind, const std::string& text) {
    GStreamerSettings settings;
    settings.kind = kind;
    (kind == GStreamerSourceKind::kUrl ? settings.url : settings.pipeline) = text;
    ASSERT_TRUE(SaveGStreamerSettings(settings));
    ASSERT_TRUE(device_.Load());
  }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  CGStreamerDevice device_;
  std::string savedKey_;
};

TEST_F(GStreamerDeviceTest, PipelineHandsOverPlanarYuvFramesOfOddSize) {
  Configure(GStreamerSourceKind::kPipeline, "videotestsrc pattern=red ! video/x-raw,width=322,height=242");
  ASSERT_TRUE(device_.Open(&ui_)) << device_.LastError();
  ASSERT_TRUE(device_.RefreshFormat(&ui_)) << device_.LastError();
  EXPECT_EQ(device_.GetWidth(), 322);
  EXPECT_EQ(device_.GetHeight(), 242);
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  EXPECT_FALSE(device_.Start(&ui_)) << "already started";

  // The frame comes as the pipeline has it, planar YUV, its planes' rows padded differently
  // from GStreamer's (161 chroma bytes a row): a mistaken plane offset or stride shows as a
  // wrong colour at the edges. A frame laid out for another picture is laid out anew.
  CCameraFrame frame;
  ASSERT_TRUE(frame.Allocate(PixelFormat::kBgr24, 16, 16));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(device_.Grab(frame), kGrabFrame) << i;
  EXPECT_TRUE(frame.Format() == PixelFormat::kI420 || frame.Format() == PixelFormat::kNv12);
  EXPECT_EQ(frame.Width(), 322);
  EXPECT_EQ(frame.Height(), 242);
  const CFrameImage colours = Colours(frame);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{321, 0}, std::pair{0, 241}, std::pair{321, 241}}) {
    EXPECT_TRUE(Near(colours.Row(y) + x * 3, kRed)) << x << "," << y;
  }
  EXPECT_TRUE(device_.Stop());
  EXPECT_TRUE(device_.Stop()) << "harmless twice";
  // Runs repeat.
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  EXPECT_EQ(device_.Grab(frame), kGrabFrame);
  device_.Stop();
}

TEST_F(GStreamerDeviceTest, ChosenSizeScalesAStream) {
  Configure(GStreamerSourceKind::kPipeline, "videotestsrc pattern=red ! video/x-raw,width=640,height=360");
  ASSERT_TRUE(device_.Open(&ui_));
  ui_.gstreamerFormatAnswer = 0;  // the first size offered: 160 x 120
  ASSERT_TRUE(device_.FormatDialog(&ui_));
  ASSERT_FALSE(ui_.offeredGStreamerFormats.empty());
  EXPECT_EQ(ui_.offeredGStreamerFormat, -1) << "nothing chosen before";
  EXPECT_EQ(device_.GetWidth(), 160);
  EXPECT_EQ(device_.GetHeight(), 120);

  CGStreamerDevice reloaded;
  ASSERT_TRUE(reloaded.Load());
  EXPECT_TRUE(reloaded.Settings().formatChosen);
  ASSERT_TRUE(reloaded.Open(&ui_));
  ASSERT_TRUE(reloaded.RefreshFormat(&ui_));
  EXPECT_EQ(reloaded.GetWidth(), 160);
  ASSERT_TRUE(reloaded.Start(&ui_)) << reloaded.LastError();
  CCameraFrame frame;
  EXPECT_EQ(reloaded.Grab(frame), kGrabFrame);
  EXPECT_TRUE(Near(Colours(frame).Row(119) + 159 * 3, kRed));
  reloaded.Stop();
}

TEST_F(GStreamerDeviceTest, EndedStreamIsLostAndDeadSourcesDoNotStart) {
  // A picture file through an address: one frame, then the end of the stream.
  const std::string picture = env_.Files().Path() + "/still.jpg";
  ASSERT_TRUE(test::ReplaceTestPicture(picture, 176, 144, test::Solid(kRed)));
  Configure(GStreamerSourceKind::kUrl, "file://" + picture);
  ASSERT_TRUE(device_.Open(&ui_)) << device_.LastError();
  ASSERT_TRUE(device_.RefreshFormat(&ui_)) << device_.LastError();
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  CCameraFrame frame;
  EXPECT_EQ(device_.Grab(frame), kGrabFrame);
  EXPECT_TRUE(Near(Colours(frame).Row(70) + 80 * 3, kRed));
  EXPECT_EQ(device_.Grab(frame), kGrabLost) << "the stream ended";
  device_.Stop();

  // Nobody listens on the port: the start fails at once, naming no password.
  Configure(GStreamerSourceKind::kUrl, "rtsp://viewer:hidden@127.0.0.1:1/stream");
  EXPECT_EQ(device_.Settings().url, "rtsp://viewer@127.0.0.1:1/stream");
  ASSERT_TRUE(device_.Open(&ui_)) << "an address is not contacted when opening";
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(device_.RefreshFormat(&ui_));
  EXPECT_FALSE(device_.Start(&ui_)) << "no size, no start";
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(7)) << "a refused port is no 8 s wait for a first frame";
  EXPECT_EQ(device_.LastError().find("hidden"), std::string::npos) << device_.LastError();

  // A pipeline that cannot be made does not open; a source without video does not start.
  Configure(GStreamerSourceKind::kPipeline, "nosuchelement ! videoconvert");
  EXPECT_FALSE(device_.Open(&ui_));
  Configure(GStreamerSourceKind::kPipeline, "audiotestsrc");
  EXPECT_TRUE(device_.Open(&ui_));
  EXPECT_FALSE(device_.RefreshFormat(&ui_));
  EXPECT_FALSE(device_.IsStarted());
}

TEST_F(GStreamerDeviceTest, WakeEndsAWaitingGrabOrStart) {
  Configure(GStreamerSourceKind::kPipeline,
            "videotestsrc is-live=true ! video/x-raw,width=160,height=120,framerate=1/4");
  ASSERT_TRUE(device_.Open(&ui_));
  ASSERT_TRUE(device_.RefreshFormat(&ui_));
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  CCameraFrame frame;
  ASSERT_EQ(device_.Grab(frame), kGrabFrame) << "the first frame, pulled by the start";
  // The next frame is 4 s away; a grab waits a second for it and then gives up.
  EXPECT_EQ(device_.Grab(frame), kGrabFault);
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    device_.WakeGrab();
  });
  EXPECT_EQ(device_.Grab(frame), kGrabNoFrameYet);
  waker.join();
  device_.Stop();

  // A stop while a start still waits for the first frame ends that start, and only that one.
  Configure(GStreamerSourceKind::kPipeline, "appsrc ! video/x-raw,format=BGR,width=160,height=120,framerate=1/1");
  std::thread stopper([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device_.WakeGrab();
  });
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(device_.Start(&ui_)) << "no frame ever comes";
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(7)) << "not the 8 s wait for a first frame";
  stopper.join();
  Configure(GStreamerSourceKind::kPipeline, "videotestsrc ! video/x-raw,width=160,height=120");
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  EXPECT_EQ(device_.Grab(frame), kGrabFrame);
  device_.Stop();
}

TEST_F(GStreamerDeviceTest, RtspCameraThatGoesAwayIsLostAndStartsAgainWhenBack) {
  const std::string port = std::to_string(test::FreePort());
  const std::vector<std::string> args{std::string(KORVAN_TEST_DATA_DIR) + "/rtsp_test_server.py", port, "176", "144", "10"};
  auto server = std::make_unique<test::ChildProcess>("/usr/bin/python3", args);
  ASSERT_TRUE(server->WaitForStderrLine("ready")) << server->Stderr();
  Configure(GStreamerSourceKind::kUrl, "rtsp://127.0.0.1:" + port + "/camera");
  ASSERT_TRUE(device_.Open(&ui_));
  ASSERT_TRUE(device_.RefreshFormat(&ui_)) << device_.LastError();
  EXPECT_EQ(device_.GetWidth(), 176);
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  CCameraFrame frame;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(device_.Grab(frame), kGrabFrame) << i;

  // The camera goes away: grabs report the stream lost within a bounded number of tries.
  server->Signal(SIGKILL);
  server->Wait();
  GrabOutcome outcome = kGrabFrame;
  for (int i = 0; i < 20 && outcome != kGrabLost; ++i) outcome = device_.Grab(frame);
  EXPECT_EQ(outcome, kGrabLost);
  const auto before = std::chrono::steady_clock::now();
  device_.Stop();
  EXPECT_FALSE(device_.Start(&ui_)) << "nobody answers";
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(7)) << "stop and a refused start wait for nothing";

  server = std::make_unique<test::ChildProcess>("/usr/bin/python3", args);
  ASSERT_TRUE(server->WaitForStderrLine("ready")) << server->Stderr();
  ASSERT_TRUE(device_.Start(&ui_)) << device_.LastError();
  EXPECT_EQ(device_.Grab(frame), kGrabFrame);
  device_.Stop();
  server->Signal(SIGTERM);
  server->Wait();
}

// A camera that is down names its address (password masked) and says the connection was refused;
// a user name without a stored password is no error: the camera decides whether it wants a login.
TEST_F(GStreamerDeviceTest, RtspCameraDownSaysRefusedAndAUserWithoutPasswordConnects) {
  const std::string port = std::to_string(test::FreePort());
  const std::string url = "rtsp://viewer@127.0.0.1:" + port + "/camera";
  Configure(GStreamerSourceKind::kUrl, url);
  ASSERT_TRUE(device_.Open(&ui_)) << "the address is not contacted before a run";
  EXPECT_FALSE(device_.RefreshFormat(&ui_));
  EXPECT_EQ(device_.Problem().Line(), url + ": connection refused");
  EXPECT_TRUE(device_.MayComeLater());

  GStreamerSettings withPassword = device_.Settings();
  withPassword.password = "hidden";
  ASSERT_TRUE(SaveGStreamerSettings(withPassword));
  ASSERT_TRUE(device_.Load());
  EXPECT_FALSE(device_.RefreshFormat(&ui_));
  EXPECT_EQ(device_.Problem().Line(), "rtsp://viewer:***@127.0.0.1:" + port + "/camera: connection refused");

  const std::vector<std::string> args{std::string(KORVAN_TEST_DATA_DIR) + "/rtsp_test_server.py", port, "176", "144", "10"};
  test::ChildProcess server("/usr/bin/python3", args);
  ASSERT_TRUE(server.WaitForStderrLine("ready")) << server.Stderr();
  for (const std::string password : {"", "hidden"}) {
    withPassword.password = password;
    ASSERT_TRUE(SaveGStreamerSettings(withPassword));
    ASSERT_TRUE(device_.Load());
    ASSERT_TRUE(device_.RefreshFormat(&ui_)) << password << ": " << device_.LastError();
    EXPECT_EQ(device_.GetWidth(), 176);
  }
  server.Signal(SIGTERM);
  server.Wait();
}

// Causes only the user can mend are told as such, and the station does not wait for them.
TEST_F(GStreamerDeviceTest, SourcesThatCannotBeMadeSayWhyAndAreNotWaitedFor) {
  Configure(GStreamerSourceKind::kUrl, "");
  EXPECT_FALSE(device_.Open(&ui_));
  EXPECT_EQ(device_.Problem().Line(), "no camera address yet: use the Devices button or import Capture settings");
  EXPECT_FALSE(device_.MayComeLater());
  Configure(GStreamerSourceKind::kUrl, "nosuchscheme://u:pw@host/x");
  EXPECT_FALSE(device_.Open(&ui_));
  EXPECT_EQ(device_.Problem().Line(), "nosuchscheme://u:***@host/x: no GStreamer source opens this kind of address");
  EXPECT_FALSE(device_.MayComeLater());
}

TEST_F(GStreamerDeviceTest, AddressPasswordIsStoredEncryptedAndReadBack) {
  GStreamerSettings settings;
  settings.kind = GStreamerSourceKind::kUrl;
  settings.url = "rtsp://admin@cam.local/live";
  settings.password = "s3cret door";
  settings.formatChosen = true;
  settings.format = *FormatFromText("230400|333333|0|0|24|0|230400|320|240");
  ASSERT_TRUE(SaveGStreamerSettings(settings));

  CSettingsKey key;
  ASSERT_EQ(OpenSettingsSection(key, App().appTitle, "Capture"), 0);
  std::string url;
  std::string stored;
  ASSERT_TRUE(LoadString(key, "DSUrl", url, 4096));
  ASSERT_TRUE(LoadString(key, "DSPassword", stored, 4096));
  EXPECT_EQ(url, "rtsp://admin@cam.local/live");
  EXPECT_EQ(stored.find("s3cret"), std::string::npos);
  EXPECT_FALSE(stored.empty());

  GStreamerSettings loaded;
  ASSERT_TRUE(LoadGStreamerSettings(loaded));
  EXPECT_EQ(loaded, settings);
  EXPECT_EQ(loaded.FullUrl(), "rtsp://admin:s3cret door@cam.local/live");

  // An address imported with its password in it is split on reading.
  ASSERT_EQ(SaveString(key, "DSUrl", "rtsp://op:pw@cam/live"), 0);
  ASSERT_TRUE(LoadGStreamerSettings(loaded));
  EXPECT_EQ(loaded.url, "rtsp://op@cam/live");
  EXPECT_EQ(loaded.password, "pw");
}

TEST_F(GStreamerDeviceTest, ListEndsWithTheNetworkItemThatChoosesAnAddress) {
  std::vector<DeviceListItem> list;
  CGStreamerDevice lister;
  const int count = lister.Enumerate(list);
  ASSERT_EQ(count, static_cast<int>(list.size()));
  ASSERT_GE(count, 1);
  EXPECT_EQ(list.back().name, CGStreamerDevice::kNetworkListName);
  for (const DeviceListItem& item : list) {
    EXPECT_EQ(item.type, kDeviceTypeGStreamer);
    EXPECT_EQ(item.name.substr(0, 3), "DS ");
    EXPECT_EQ(item.name.back(), ' ');
  }
  CGStreamerDevice chosen;
  chosen.SetDeviceInfo(list.back().data);
  EXPECT_EQ(chosen.Settings().kind, GStreamerSourceKind::kUrl);
  chosen.SetDeviceInfo(std::string("/dev/video7"));
  EXPECT_EQ(chosen.Settings().kind, GStreamerSourceKind::kDevice);
  EXPECT_EQ(chosen.Settings().deviceId, "/dev/video7");
  EXPECT_FALSE(chosen.Open(&ui_)) << "no such camera here";
  EXPECT_TRUE(chosen.HasSourceDialog()) << "the dialog is how another source is chosen";
}

}  // namespace
}  // namespace korvan
