#include "capture/v4l2_device.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cstring>

#include "capture/capture_test_env.h"
#include "capture/device_kinds.h"
#include "capture/v4l2_settings.h"
#include "common/fake_v4l2_port.h"
#include "image/frame_image.h"

namespace korvan {
namespace {

using test::Bgr;
using test::CFakeV4l2Port;
using test::FakeCamera;
using test::MakeFakeCamera;

constexpr std::uint8_t kStale = 0x11;

// A raw picture of one colour in the camera's format and layout: every pixel Y, U, V.
std::vector<std::uint8_t> RawPicture(const FakeCamera& camera, std::uint8_t y, std::uint8_t u, std::uint8_t v) {
  const int line = CFakeV4l2Port::BytesPerLine(camera.fourcc, camera.width, camera.rowPadding);
  std::vector<std::uint8_t> bytes(
      CFakeV4l2Port::ImageBytes(camera.fourcc, camera.width, camera.height, camera.rowPadding), 0);
  if (camera.fourcc == V4L2_PIX_FMT_YUYV) {
    for (int row = 0; row < camera.height; ++row) {
      for (int pair = 0; pair < (camera.width + 1) / 2; ++pair) {
        std::uint8_t* p = bytes.data() + row * line + pair * 4;
        p[0] = y;
        p[1] = u;
        p[2] = y;
        p[3] = v;
      }
    }
    return bytes;
  }
  const std::size_t luma = static_cast<std::size_t>(line) * static_cast<std::size_t>(camera.height);
  std::memset(bytes.data(), y, luma);
  const std::size_t chroma = (bytes.size() - luma) / 2;
  std::memset(bytes.data() + luma, u, chroma);
  std::memset(bytes.data() + luma + chroma, v, chroma);
  return bytes;
}

class V4l2DeviceTest : public ::testing::Test {
 protected:
  // A device on the camera at node `index`, its size learned, started on a frame of that size.
  void StartOn(int index, const FakeCamera& camera) {
    port_.Plug(index, camera);
    std::vector<DeviceListItem> list;
    ASSERT_GE(device_.Enumerate(list), 1);
    for (const DeviceListItem& item : list) {
      if (std::any_cast<V4l2Selection>(item.data).index == index) device_.SetDeviceInfo(item.data);
    }
    ASSERT_TRUE(device_.Open(&ui_));
    ASSERT_TRUE(device_.RefreshFormat(&ui_));
    ASSERT_TRUE(device_.Start(&ui_));
  }
  void Stale() { std::memset(frame_.Bytes(), kStale, frame_.ByteCount()); }
  // True when every pixel of the frame, in the station's colours, is within a small distance of
  // `colour`.
  bool FrameIs(Bgr colour, int tolerance = 0) {
    CFrameImage bgr;
    if (!ConvertToBgr(frame_, bgr)) return false;
    for (int y = 0; y < bgr.Height(); ++y) {
      for (int x = 0; x < bgr.Width(); ++x) {
        if (!test::Near(bgr.Row(y) + x * 3, colour, tolerance)) return false;
      }
    }
    return true;
  }
  bool FrameUntouched() {
    if (frame_.Empty()) return false;
    for (std::size_t i = 0; i < frame_.ByteCount(); ++i) {
      if (frame_.Bytes()[i] != kStale) return false;
    }
    return true;
  }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  CFakeV4l2Port port_;
  CV4l2Device device_{port_};
  CCameraFrame frame_;
};

TEST_F(V4l2DeviceTest, ListsTheNodesThatCaptureVideoByTheirCameraNames) {
  FakeCamera first = MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{640, 480}});
  first.card = "Desk Camera";
  FakeCamera metadata = first;
  metadata.captures = false;
  FakeCamera second = first;
  second.card = "Door Camera";
  second.busInfo = "usb-0000:00:14.0-4";
  port_.Plug(0, first);
  port_.Plug(1, metadata);
  port_.Plug(5, second);

  std::vector<DeviceListItem> list;
  ASSERT_EQ(device_.Enumerate(list), 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "VFW Desk Camera");
  EXPECT_EQ(list[1].name, "VFW Door Camera");
  for (const DeviceListItem& item : list) EXPECT_EQ(item.type, kDeviceTypeV4l2);
  EXPECT_EQ(std::any_cast<V4l2Selection>(list[1].data).index, 5);
  EXPECT_EQ(port_.OpenDescriptors(), 0) << "every node looked at is closed again";

  std::vector<DeviceListItem> none;
  CFakeV4l2Port empty;
  EXPECT_EQ(CV4l2Device(empty).Enumerate(none), 0);
  EXPECT_TRUE(none.empty());
}

// Each format the station reads is handed over in its own pixels (a compressed one decoded) and
// shows the right colours, at an odd size, with padded rows on the camera's side and on the
// frame's.
struct FormatCase {
  const char* name;
  std::uint32_t fourcc;
  PixelFormat handedOver;
  int subsampling = TJSAMP_420;  // of an MJPEG picture
};

// A camera's MJPEG picture of one colour with the given chroma subsampling.
std::vector<std::uint8_t> MjpegPicture(int width, int height, Bgr colour, int subsampling) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {colour.b, colour.g, colour.r});
  tjhandle encoder = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<std::uint8_t> jpeg;
  if (tjCompress2(encoder, pixels.data(), width, width * 3, height, TJPF_BGR, &out, &size, subsampling, 98, 0) == 0) {
    jpeg.assign(out, out + size);
  }
  tjFree(out);
  tjDestroy(encoder);
  return jpeg;
}

class V4l2FormatTest : public V4l2DeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(V4l2FormatTest, FramesArriveInTheCamerasFormat) {
  const std::uint32_t fourcc = GetParam().fourcc;
  FakeCamera camera = MakeFakeCamera({fourcc}, {{13, 7}});
  camera.rowPadding = 3;
  StartOn(0, camera);
  camera = port_.CameraAt(0);

  const Bgr magenta{255, 181, 255};  // Y 255, U 128, V 255
  const std::vector<std::uint8_t> picture =
      fourcc == V4L2_PIX_FMT_MJPEG ? MjpegPicture(13, 7, magenta, GetParam().subsampling)
                                   : RawPicture(camera, 255, 128, 255);
  ASSERT_TRUE(port_.Send(0, picture));
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame);
  EXPECT_EQ(frame_.Format(), GetParam().handedOver);
  EXPECT_EQ(frame_.Width(), 13);
  EXPECT_EQ(frame_.Height(), 7);
  EXPECT_TRUE(FrameIs(magenta, fourcc == V4L2_PIX_FMT_MJPEG ? 12 : 0));

  // Nothing new: after the time-out, no picture and the frame left alone.
  Stale();
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  EXPECT_EQ(port_.LastPollTimeoutMs(), CV4l2Device::kGrabTimeoutMs);
  EXPECT_TRUE(FrameUntouched());

  // A picture cut short is no picture, and neither is one the driver marked damaged.
  ASSERT_TRUE(port_.Send(0, std::vector<std::uint8_t>(picture.begin(), picture.end() - 40)));
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  ASSERT_TRUE(port_.Send(0, picture, true));
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  EXPECT_TRUE(FrameUntouched());

  ASSERT_TRUE(port_.Send(0, picture));
  EXPECT_EQ(device_.Grab(frame_), kGrabFrame) << "every buffer went back to the camera";
  EXPECT_TRUE(device_.Stop());
  EXPECT_EQ(port_.OpenDescriptors(), 0);
  EXPECT_EQ(port_.MappedBuffers(), 0u);
  EXPECT_FALSE(port_.Streaming(0));
}

INSTANTIATE_TEST_SUITE_P(Formats, V4l2FormatTest,
                         ::testing::Values(FormatCase{"Yuyv", V4L2_PIX_FMT_YUYV, PixelFormat::kYuyv},
                                           FormatCase{"I420", V4L2_PIX_FMT_YUV420, PixelFormat::kI420},
                                           FormatCase{"Mjpeg420", V4L2_PIX_FMT_MJPEG, PixelFormat::kI420, TJSAMP_420},
                                           FormatCase{"Mjpeg422", V4L2_PIX_FMT_MJPEG, PixelFormat::kI422, TJSAMP_422},
                                           FormatCase{"Mjpeg444", V4L2_PIX_FMT_MJPEG, PixelFormat::kBgr24, TJSAMP_444}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(V4l2DeviceTest, TheNewestOfSeveralWaitingFramesIsHandedOn) {
  StartOn(0, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}}));
  const FakeCamera camera = port_.CameraAt(0);
  for (std::uint8_t luma : {40, 90, 140}) ASSERT_TRUE(port_.Send(0, RawPicture(camera, luma, 128, 128)));
  ASSERT_EQ(device_.Grab(frame_), kGrabFrame);
  EXPECT_TRUE(FrameIs({140, 140, 140}));
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet) << "the older two are dropped";
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(port_.Send(0, RawPicture(camera, 10, 128, 128))) << "all four buffers queued";
}

TEST_F(V4l2DeviceTest, AnMjpegPictureOfAnotherSizeIsNeverCopied) {
  StartOn(0, MakeFakeCamera({V4L2_PIX_FMT_MJPEG}, {{16, 8}}));
  ASSERT_TRUE(frame_.Allocate(PixelFormat::kBgr24, 16, 8));
  Stale();
  ASSERT_TRUE(port_.Send(0, test::EncodeTestPicture(24, 8, test::Solid({0, 0, 255}))));
  EXPECT_EQ(device_.Grab(frame_), kGrabNoFrameYet);
  EXPECT_TRUE(FrameUntouched());
}

TEST_F(V4l2DeviceTest, StartFailsWhenTheCameraWillNotGiveTheFrameSize) {
  port_.Plug(0, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{640, 480}}));
  ASSERT_TRUE(device_.Open(&ui_));
  ASSERT_TRUE(device_.RefreshFormat(&ui_));
  EXPECT_EQ(device_.GetWidth(), 640);
  // Another camera at that node, which only has a smaller size.
  port_.Plug(0, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{320, 240}}));
  EXPECT_FALSE(device_.Start(&ui_));
  EXPECT_FALSE(device_.IsStarted());
  EXPECT_EQ(port_.OpenDescriptors(), 0);
  // A camera with no format the station reads cannot be sized at all.
  FakeCamera grey = MakeFakeCamera({V4L2_PIX_FMT_GREY}, {{640, 480}});
  port_.Plug(0, grey);
  EXPECT_FALSE(device_.RefreshFormat(&ui_));
}

TEST_F(V4l2DeviceTest, ACameraThatGoesAwayIsLostAndStartsAgainWhenBack) {
  const FakeCamera camera = MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}});
  StartOn(2, camera);
  port_.Unplug(2);
  EXPECT_EQ(device_.Grab(frame_), kGrabLost);
  EXPECT_TRUE(device_.Stop());
  EXPECT_EQ(port_.OpenDescriptors(), 0);
  EXPECT_FALSE(device_.Start(&ui_)) << "not there";

  port_.Plug(2, camera);
  ASSERT_TRUE(device_.Start(&ui_));
  ASSERT_TRUE(port_.Send(2, RawPicture(port_.CameraAt(2), 200, 128, 128)));
  EXPECT_EQ(device_.Grab(frame_), kGrabFrame);
  EXPECT_TRUE(FrameIs({200, 200, 200}));
}

TEST_F(V4l2DeviceTest, TheCameraIsFoundByItsIdentityWhenItsNodeNumberChanges) {
  FakeCamera mine = MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}});
  mine.card = "Garden Camera";
  FakeCamera other = mine;
  other.card = "Other Camera";
  other.busInfo = "usb-0000:00:14.0-7";
  StartOn(0, mine);
  device_.Stop();
  ASSERT_TRUE(device_.Save());

  // Plugged in again after another camera, it is now /dev/video2.
  port_.Unplug(0);
  port_.Plug(0, other);
  port_.Plug(2, mine);
  CV4l2Device reloaded(port_);
  ASSERT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.Settings().driverIndex, 0);
  EXPECT_EQ(reloaded.FindNode(), 2);
  ASSERT_TRUE(reloaded.Open(&ui_));
  ASSERT_TRUE(reloaded.RefreshFormat(&ui_));
  ASSERT_TRUE(reloaded.Start(&ui_));
  EXPECT_TRUE(port_.Streaming(2));
  EXPECT_FALSE(port_.Streaming(0));
  reloaded.Stop();

  // Gone altogether: the other camera at its old number is not taken for it.
  port_.Unplug(2);
  EXPECT_EQ(reloaded.FindNode(), -1);
  EXPECT_FALSE(reloaded.Open(&ui_));
  EXPECT_FALSE(reloaded.IsReady());
}

// A camera that cannot be opened names its node and a cause the user can act on, and may still
// come: the station keeps trying it.
TEST_F(V4l2DeviceTest, ACameraThatCannotBeOpenedSaysWhyInTheUsersWords) {
  struct Case {
    int refusal;  // 0: nothing plugged in at the node
    const char* line;
  };
  for (const Case& c : {Case{0, "/dev/video3: no such device"},
                        Case{EACCES, "/dev/video3: permission denied: add the user to the video group"},
                        Case{EBUSY, "/dev/video3: busy: another program uses the camera"}}) {
    CFakeV4l2Port port;
    if (c.refusal != 0) {
      port.Plug(3, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}}));
      port.RefuseOpen(3, c.refusal);
    }
    CV4l2Device device(port);
    device.SetDeviceInfo(V4l2Selection{3, c.refusal != 0 ? "" : "Garden Camera (usb-1)"});
    EXPECT_FALSE(device.Open(&ui_)) << c.line;
    EXPECT_EQ(device.Problem().Line(), c.line);
    EXPECT_TRUE(device.MayComeLater());
  }
}

TEST_F(V4l2DeviceTest, ACameraKnownByItsNumberIsFollowedByItsIdentityOnceOpen) {
  const FakeCamera camera = MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}});
  port_.Plug(0, camera);
  device_.SetDeviceInfo(V4l2Selection{0, ""});
  ASSERT_TRUE(device_.Open(&ui_));
  EXPECT_EQ(device_.Settings().deviceId, V4l2DeviceId(camera.card, camera.busInfo));
  // Plugged in again while its old node was still held, it comes back under another number.
  port_.Unplug(0);
  port_.Plug(1, camera);
  EXPECT_EQ(device_.FindNode(), 1);
}

TEST_F(V4l2DeviceTest, TheFormatDialogOffersWhatTheCameraHasAndItsChoiceIsKept) {
  port_.Plug(1, MakeFakeCamera({V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_MJPEG},
                               {{640, 480}, {320, 240}}));
  device_.SetDeviceInfo(V4l2Selection{1, ""});
  ASSERT_TRUE(device_.Open(&ui_));
  EXPECT_TRUE(device_.HasFormatDialog());
  ui_.formatAnswer = V4l2FormatChoice{V4L2_PIX_FMT_MJPEG, 320, 240, {1, 15}};
  ASSERT_TRUE(device_.FormatDialog(&ui_));

  ASSERT_EQ(ui_.offeredFormats.size(), 2u) << "only the formats the station reads";
  EXPECT_EQ(ui_.offeredFormats[1].fourcc, V4L2_PIX_FMT_MJPEG);
  ASSERT_EQ(ui_.offeredFormats[1].sizes.size(), 2u);
  EXPECT_EQ(ui_.offeredFormats[1].sizes[1].intervals, (std::vector<FrameInterval>{{1, 30}, {1, 15}}));
  EXPECT_EQ(ui_.offeredFormat, (V4l2FormatChoice{V4L2_PIX_FMT_YUYV, 640, 480, {}})) << "opens on the camera's format";
  EXPECT_EQ(device_.GetWidth(), 320);
  EXPECT_EQ(device_.GetHeight(), 240);

  CV4l2Device reloaded(port_);
  ASSERT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.Settings().Format(), *ui_.formatAnswer);
  EXPECT_EQ(reloaded.Settings().driverIndex, 1);
  port_.Plug(1, MakeFakeCamera({V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}, {{640, 480}, {320, 240}}));
  ASSERT_TRUE(reloaded.RefreshFormat(&ui_));
  EXPECT_EQ(reloaded.GetWidth(), 320);
  ASSERT_TRUE(reloaded.Start(&ui_));
  EXPECT_EQ(port_.CameraAt(1).fourcc, V4L2_PIX_FMT_MJPEG) << "the stored format is asked for";
  EXPECT_EQ(port_.CameraAt(1).interval, (FrameInterval{1, 15}));

  ui_.formatAnswer.reset();
  reloaded.Stop();
  ASSERT_TRUE(reloaded.FormatDialog(&ui_));
  EXPECT_EQ(reloaded.Settings().Format(), (V4l2FormatChoice{V4L2_PIX_FMT_MJPEG, 320, 240, {1, 15}}))
      << "a cancelled dialog changes nothing";
}

TEST_F(V4l2DeviceTest, ControlsFollowTheSlidersAndAreKeptOnlyOnOk) {
  port_.Plug(0, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}}));
  ASSERT_TRUE(device_.Open(&ui_));
  EXPECT_TRUE(device_.HasSourceDialog());

  ui_.controlAnswer = {{V4L2_CID_BRIGHTNESS, 200}};
  ui_.keepControls = false;
  ASSERT_TRUE(device_.SourceDialog(&ui_));
  ASSERT_EQ(ui_.offeredControls.size(), 2u);
  EXPECT_EQ(ui_.offeredControls[0].name, "Brightness");
  EXPECT_EQ(ui_.offeredControls[1].step, 5);
  EXPECT_EQ(port_.ControlWrites().front(), (std::pair<std::uint32_t, std::int32_t>{V4L2_CID_BRIGHTNESS, 200}))
      << "applied while the slider moved";
  EXPECT_EQ(port_.ControlValue(0, V4L2_CID_BRIGHTNESS), 128) << "put back on Cancel";
  EXPECT_TRUE(device_.Settings().controls.empty());

  ui_.controlAnswer = {{V4L2_CID_BRIGHTNESS, 180}, {V4L2_CID_CONTRAST, 75}};
  ui_.keepControls = true;
  ASSERT_TRUE(device_.SourceDialog(&ui_));
  EXPECT_EQ(port_.ControlValue(0, V4L2_CID_CONTRAST), 75);

  // Kept in the settings, and given to the camera again at the next start.
  port_.Plug(0, MakeFakeCamera({V4L2_PIX_FMT_YUYV}, {{8, 6}}));
  CV4l2Device reloaded(port_);
  ASSERT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.Settings().controls,
            (std::map<std::uint32_t, std::int32_t>{{V4L2_CID_BRIGHTNESS, 180}, {V4L2_CID_CONTRAST, 75}}));
  ASSERT_TRUE(reloaded.RefreshFormat(&ui_));
  ASSERT_TRUE(reloaded.Start(&ui_));
  EXPECT_EQ(port_.ControlValue(0, V4L2_CID_BRIGHTNESS), 180);
  EXPECT_EQ(port_.ControlValue(0, V4L2_CID_CONTRAST), 75);
}

TEST(V4l2SettingsTest, ControlsTextSkipsWhatDoesNotReadAsTwoNumbers) {
  EXPECT_EQ(FormatV4l2Controls({{9963776, 128}, {9963777, -3}}), "9963776=128;9963777=-3");
  EXPECT_EQ(ParseV4l2Controls("9963776=128;junk;=4;5=;9963777=-3;x=1"),
            (std::map<std::uint32_t, std::int32_t>{{9963776, 128}, {9963777, -3}}));
  EXPECT_TRUE(ParseV4l2Controls("").empty());
}

}  // namespace
}  // namespace korvan
