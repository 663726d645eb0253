/*
 * Tests the file picture source by driving CFileImageDevice with a fake file watch whose clock
 * moves only when the device waits or sleeps, so every timing check is exact and needs no real
 * delays. The fixture gives the device the fake watch and that watch's clock, keeps a raw pointer
 * to the watch to read its counters, and points the settings at a picture file inside the test
 * environment. Tests call SetDeviceInfo, Open, RefreshFormat and Start in that order before
 * grabbing. A callback on the fake clock can write numbered solid-colour pictures as time passes,
 * and the colour of a pixel in a grabbed frame tells which picture it came from.
 */
#include "capture/file_image_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "capture/capture_test_env.h"
#include "capture/device_kinds.h"

namespace korvan {
namespace {

using test::Bgr;

// True when stat succeeds on the path; used to check whether deleteAfterLoad removed the picture
// after it was read.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Time that moves only when the source waits; `onTime` plays the producing program.
class CFakeFileWatch final : public IFileWatch {
 public:
  void Watch(const std::string& path) override { watched = path; }
  void Unwatch() override { watched.clear(); }
  // Never reports a change, so the device always has to look at the file itself; the wait still
  // moves the clock by the full timeout, which lets onTime write the next picture.
  bool WaitForChange(int timeoutMs) override {
    ++waits;
    lastWaitMs = timeoutMs;
    Advance(timeoutMs);
    return false;
  }
  // Every call is counted, because the producer test expects each grab that returns no frame to
  // have waited or slept exactly once.
  void Sleep(int ms) override {
    ++sleeps;
    lastSleepMs = ms;
    Advance(ms);
  }
  void Wake() override { ++wakes; }
  bool IsWatching() const override { return watching; }
  std::int64_t Now() const { return clock.MonotonicMs(); }

  // onTime sees each new time, so a producer set there writes its pictures as the clock passes
  // their due times.
  void Advance(int ms) {
    clock.Advance(ms);
    if (onTime) onTime(Now());
  }

  CManualClock clock{1000000};
  std::function<void(std::int64_t)> onTime;
  std::string watched;
  int waits = 0;
  int sleeps = 0;
  int wakes = 0;
  int lastWaitMs = 0;
  int lastSleepMs = 0;
  bool watching = false;  // whether changes would be reported
};

// Picture number n is a solid colour that tells it apart.
Bgr ColourOf(int n) {
  // Blue is 20n+10 and green is 240-20n, so both stay within a byte for n from 0 to 12; for
  // example, n=3 gives blue 70 and green 180.
  return {static_cast<std::uint8_t>(20 * n + 10), static_cast<std::uint8_t>(240 - 20 * n), 128};
}
// Inverts the blue channel with rounding, so small decoding errors still give the right number: a
// decoded blue of 68 gives (68-10)/20 = 2.9, which rounds to 3.
int NumberOf(const std::uint8_t* pixel) { return static_cast<int>(std::lround((pixel[0] - 10) / 20.0)); }

class FileImageDeviceTest : public ::testing::Test {
 protected:
  // The device owns the watch after the move; watch_ stays usable only as long as device_ lives.
  FileImageDeviceTest() {
    auto watch = std::make_unique<CFakeFileWatch>();
    watch_ = watch.get();
    device_ = std::make_unique<CFileImageDevice>(std::move(watch), watch_->clock);
    settings_.fileName = env_.Files().File("camera.jpg");
  }

  // Hands the settings to the device, opens it and starts a run into a frame of its size.
  void StartRun() {
    // ASSERT_TRUE in this helper only returns from the helper on failure, so the calling test goes
    // on unless it checks for the failure.
    device_->SetDeviceInfo(settings_);
    ASSERT_TRUE(device_->Open(&ui_));
    ASSERT_TRUE(device_->RefreshFormat(&ui_));
    ASSERT_TRUE(device_->Start(&ui_));
  }
  CCameraFrame& Buffer() { return frame_; }
  // Row(y) takes care of the frame's stride; each BGR pixel is 3 bytes into the row.
  const std::uint8_t* Pixel(int x, int y) const { return frame_.BgrPixels().Row(y) + x * 3; }
  void Produce(int n) {
    // Writes a 320x240 picture in picture n's colour over the watched file.
    ASSERT_TRUE(test::ReplaceTestPicture(settings_.fileName, 320, 240, test::Solid(ColourOf(n))));
  }

  test::CCaptureTestEnv env_;
  test::CFakeCaptureUi ui_;
  CFakeFileWatch* watch_;
  std::unique_ptr<CFileImageDevice> device_;
  FileImageSettings settings_;
  CCameraFrame frame_;
};

// The single list item carries default settings in its std::any data, so a caller can cast it back
// to FileImageSettings.
TEST_F(FileImageDeviceTest, ListsOneItemWithTheDefaultSettings) {
  std::vector<DeviceListItem> list;
  EXPECT_EQ(device_->Enumerate(list), 1);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "FILE Image Capture Version: 1.0.0");
  EXPECT_EQ(list[0].type, kDeviceTypeFileImage);
  const auto* data = std::any_cast<FileImageSettings>(&list[0].data);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(*data, FileImageSettings{});
}

// Open and RefreshFormat both accept a null UI; the size from the settings becomes the device size
// only after RefreshFormat.
TEST_F(FileImageDeviceTest, OpensWithBothDialogsAndTakesItsSizeFromTheSettings) {
  EXPECT_FALSE(device_->IsReady());
  EXPECT_EQ(device_->GetWidth(), 0);
  settings_.sizeX = 352;
  settings_.sizeY = 288;
  device_->SetDeviceInfo(settings_);
  device_->SetDeviceInfo(std::any(42));  // not this kind's data: ignored
  EXPECT_TRUE(device_->Open(nullptr));
  EXPECT_TRUE(device_->IsReady());
  EXPECT_TRUE(device_->HasSourceDialog());
  EXPECT_TRUE(device_->HasFormatDialog());
  EXPECT_TRUE(device_->RefreshFormat(nullptr));
  EXPECT_EQ(device_->GetWidth(), 352);
  EXPECT_EQ(device_->GetHeight(), 288);
  EXPECT_EQ(device_->BitsPerPixel(), 24);
}

// Start needs a size from RefreshFormat and fails both with a null UI and when the device is
// already started; Grab before Start is a fault.
TEST_F(FileImageDeviceTest, StartNeedsASizeAndGrabHandsOverABgrFrameOfIt) {
  device_->SetDeviceInfo(settings_);
  device_->Open(&ui_);
  CCameraFrame frame;
  EXPECT_FALSE(device_->Start(&ui_)) << "no size known yet";
  device_->RefreshFormat(&ui_);
  EXPECT_FALSE(device_->Start(nullptr));
  EXPECT_EQ(device_->Grab(frame), kGrabFault) << "not started";
  EXPECT_TRUE(device_->Start(&ui_));
  EXPECT_TRUE(device_->IsStarted());
  EXPECT_EQ(watch_->watched, settings_.fileName);
  EXPECT_FALSE(device_->Start(&ui_)) << "already started";
  Produce(1);
  // A frame laid out for another picture is laid out anew.
  ASSERT_TRUE(frame.Allocate(PixelFormat::kI420, 64, 48));
  // The grab lays the frame out again as 24-bit BGR at the picture's own size, replacing its I420
  // layout.
  EXPECT_EQ(device_->Grab(frame), kGrabFrame);
  EXPECT_EQ(frame.Format(), PixelFormat::kBgr24);
  EXPECT_EQ(frame.Width(), 320);
  EXPECT_EQ(frame.Height(), 240);
  EXPECT_TRUE(device_->Stop());
  EXPECT_FALSE(device_->IsStarted());
  EXPECT_TRUE(device_->Stop()) << "stopping twice is harmless";
}

// Another program replaces the picture once a second; every picture is delivered once, and
// every grab without a new picture waits instead of spinning.
class FileImageDeviceProducerTest : public FileImageDeviceTest,
                                    public ::testing::WithParamInterface<bool> {};

// Run with and without deleteAfterLoad. Picture 0 is there before the start, and one more follows
// every 1000 ms up to picture 10. The loop ends 500 ms after the last picture is due, and the cap
// of 100000 grabs ends a run that stops moving the clock.
TEST_P(FileImageDeviceProducerTest, ReadsEachNewPictureOnce) {
  settings_.deleteAfterLoad = GetParam();
  constexpr int kLastPicture = 10;
  const std::int64_t start = watch_->Now();
  int written = 0;
  std::int64_t nextAt = start + 1000;
  Produce(written++);
  watch_->onTime = [&](std::int64_t now) {
    // If one wait jumped past two due times, two pictures would be written in a single step, and
    // the first of them would be missing from the delivered list, so waits must stay shorter than
    // the producer's pace.
    while (now >= nextAt && written <= kLastPicture) {
      Produce(written++);
      nextAt += 1000;
    }
  };
  StartRun();

  std::vector<int> delivered;
  int noFrame = 0;
  for (int i = 0; i < 100000 && watch_->Now() < start + kLastPicture * 1000 + 500; ++i) {
    const GrabOutcome outcome = device_->Grab(Buffer());
    if (outcome == kGrabFrame) {
      delivered.push_back(NumberOf(Pixel(160, 120)));
    } else {
      ASSERT_EQ(outcome, kGrabNoFrameYet) << "waiting for the producer is no fault";
      ++noFrame;
    }
  }
  std::vector<int> expected;
  for (int n = 0; n <= kLastPicture; ++n) expected.push_back(n);
  EXPECT_EQ(delivered, expected);
  // Each empty grab matches one wait or sleep, so no grab returns empty without letting time pass.
  EXPECT_EQ(noFrame, watch_->waits + watch_->sleeps);
  // The file remains only when pictures are kept.
  EXPECT_EQ(Exists(settings_.fileName), !GetParam());
}

// Names the two cases Deleting and Keeping after the parameter.
INSTANTIATE_TEST_SUITE_P(DeleteAfterLoad, FileImageDeviceProducerTest, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Deleting" : "Keeping"; });

// A picture that is cut off does not decode: the grab reports no frame yet and leaves the file in
// place even with deleteAfterLoad, until the whole picture is written.
TEST_F(FileImageDeviceTest, HalfWrittenPictureStaysUntilItIsWhole) {
  settings_.deleteAfterLoad = true;
  StartRun();
  const auto whole = test::EncodeTestPicture(320, 240, test::Solid(ColourOf(3)));
  // The first half of the encoded bytes, which cannot decode as a whole picture.
  const std::string half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  ASSERT_TRUE(test::WriteTextFile(settings_.fileName, half));  // written in place, not yet done

  EXPECT_EQ(device_->Grab(Buffer()), kGrabNoFrameYet);
  EXPECT_EQ(device_->Grab(Buffer()), kGrabNoFrameYet);
  EXPECT_EQ(test::ReadTextFile(settings_.fileName), half) << "the unfinished picture must stay";

  ASSERT_TRUE(test::WriteTextFile(settings_.fileName, std::string(whole.begin(), whole.end())));
  EXPECT_EQ(device_->Grab(Buffer()), kGrabFrame);
  EXPECT_EQ(NumberOf(Pixel(10, 10)), 3);
  EXPECT_FALSE(Exists(settings_.fileName)) << "a whole picture is deleted once it was read";
}

// With kAtTimes and a 1500 ms interval, the producer rewrites the file every 500 ms. Frames must
// be at least 1500 ms apart, and the first one at least 1500 ms after the run starts.
TEST_F(FileImageDeviceTest, AtTimesLooksAtTheFileOncePerInterval) {
  settings_.refreshType = FileRefreshType::kAtTimes;
  settings_.refreshMs = 1500;
  settings_.deleteAfterLoad = false;
  int written = 0;
  std::int64_t nextAt = watch_->Now();
  watch_->onTime = [&](std::int64_t now) {
    while (now >= nextAt) {
      // The modulo keeps ColourOf within a byte, and the colour changes with each write.
      Produce(written++ % 10);
      nextAt += 500;
    }
  };
  // Writes the first picture before the start, so there is a file for the device to watch.
  watch_->onTime(watch_->Now());
  StartRun();

  const std::int64_t start = watch_->Now();
  std::vector<std::int64_t> frameTimes;
  for (int i = 0; i < 100000 && watch_->Now() < start + 6000; ++i) {
    const GrabOutcome outcome = device_->Grab(Buffer());
    if (outcome == kGrabFrame) frameTimes.push_back(watch_->Now());
    ASSERT_NE(outcome, kGrabFault) << "a look that is not due yet is no fault";
  }
  ASSERT_GE(frameTimes.size(), 3u);
  EXPECT_GE(frameTimes.front() - start, 1500);
  for (std::size_t i = 1; i < frameTimes.size(); ++i) {
    EXPECT_GE(frameTimes[i] - frameTimes[i - 1], 1500) << "frame " << i;
  }
}

// After a frame, an unchanged file waits 200 ms when changes are not reported and 1000 ms when
// they are. WakeGrab reaches the watch's Wake. With kAtTimes, the device sleeps once for the whole
// interval.
TEST_F(FileImageDeviceTest, WaitsLongWhereChangesAreReportedAndAStopWakesIt) {
  settings_.deleteAfterLoad = false;
  Produce(1);
  StartRun();
  ASSERT_EQ(device_->Grab(Buffer()), kGrabFrame);
  EXPECT_EQ(device_->Grab(Buffer()), kGrabNoFrameYet);
  EXPECT_EQ(watch_->lastWaitMs, 200) << "unwatched: the next look after the refresh time";
  // Read by the device through IsWatching.
  watch_->watching = true;
  EXPECT_EQ(device_->Grab(Buffer()), kGrabNoFrameYet);
  EXPECT_EQ(watch_->lastWaitMs, 1000) << "watched: a change ends the wait, the look is a fallback";
  device_->WakeGrab();
  EXPECT_EQ(watch_->wakes, 1);
  ASSERT_TRUE(device_->Stop());

  settings_.refreshType = FileRefreshType::kAtTimes;
  settings_.refreshMs = 30000;
  StartRun();
  EXPECT_EQ(device_->Grab(Buffer()), kGrabNoFrameYet);
  EXPECT_EQ(watch_->lastSleepMs, 30000) << "one sleep until the look is due";
}

// For continuous refresh, refreshMs does not matter and the default pace is given; for kAtTimes,
// the pace is refreshMs.
TEST_F(FileImageDeviceTest, PaceIsTheRefreshIntervalOfAtTimes) {
  settings_.refreshMs = 12000;
  device_->SetDeviceInfo(settings_);
  EXPECT_EQ(device_->ExpectedFrameIntervalMs(), kDefaultFrameIntervalMs) << "continuous: the producer's pace";
  settings_.refreshType = FileRefreshType::kAtTimes;
  device_->SetDeviceInfo(settings_);
  EXPECT_EQ(device_->ExpectedFrameIntervalMs(), 12000u);
}

// A file that is too large is a fault for that grab only; the next good picture is still
// delivered.
TEST_F(FileImageDeviceTest, FileThatCannotBeReadIsAFault) {
  // Larger than any picture is allowed to be (sparse: it takes no room).
  ASSERT_TRUE(test::WriteTextFile(settings_.fileName, "x"));
  // Extends the file to one byte over kMaxSourcePictureBytes.
  ASSERT_EQ(::truncate(settings_.fileName.c_str(), kMaxSourcePictureBytes + 1), 0);
  StartRun();
  EXPECT_EQ(device_->Grab(Buffer()), kGrabFault);
  Produce(2);
  EXPECT_EQ(device_->Grab(Buffer()), kGrabFrame);
  EXPECT_EQ(NumberOf(Pixel(10, 10)), 2);
}

// A 101-pixel row is 303 bytes, padded to 304. Sampling x = 8, 24 … 88 hits stripe centres, away
// from edges where decoding mixes colours.
TEST_F(FileImageDeviceTest, OddWidthFrameIsDeliveredUnsheared) {
  settings_.sizeX = 101;
  settings_.sizeY = 100;
  const Bgr blue{200, 40, 30};
  const Bgr red{30, 40, 200};
  auto stripes = [&](int x, int) { return (x / 16) % 2 == 0 ? blue : red; };
  ASSERT_TRUE(test::ReplaceTestPicture(settings_.fileName, 101, 100, stripes));
  StartRun();
  ASSERT_EQ(device_->Grab(Buffer()), kGrabFrame);
  ASSERT_EQ(frame_.Plane(0).stride, 304) << "101 pixels padded to 304 bytes";
  for (int y = 0; y < 100; ++y) {
    for (int x = 8; x < 97; x += 16) {
      ASSERT_TRUE(test::Near(Pixel(x, y), stripes(x, y))) << "pixel " << x << "," << y;
    }
  }
}

// A width of 200 is not in the list, so entry 0 is offered, and cancelling changes nothing.
// Choosing entry 5 sets 640x480 and saves it, so a fresh device loading the store sees the new
// size and the same file name.
TEST_F(FileImageDeviceTest, FormatDialogStoresTheChosenSize) {
  settings_.sizeX = 200;
  settings_.sizeY = 150;
  device_->SetDeviceInfo(settings_);
  device_->Open(&ui_);
  EXPECT_TRUE(device_->FormatDialog(&ui_));  // cancelled
  EXPECT_EQ(ui_.offeredEntry, 0) << "a width not in the list pre-selects the first entry";
  EXPECT_EQ(device_->Settings().sizeX, 200);

  ui_.resolutionAnswer = 5;
  EXPECT_TRUE(device_->FormatDialog(&ui_));
  EXPECT_EQ(device_->GetWidth(), 640);
  EXPECT_EQ(device_->GetHeight(), 480);
  CFileImageDevice reloaded;
  ASSERT_TRUE(reloaded.Load());
  EXPECT_EQ(reloaded.Settings().sizeX, 640);
  EXPECT_EQ(reloaded.Settings().sizeY, 480);
  EXPECT_EQ(reloaded.Settings().fileName, settings_.fileName);
}

// Before Open there is no dialog. With no answer set, the fake UI cancels: the current settings
// are offered, left unchanged and not saved. An answer replaces the settings and is saved.
TEST_F(FileImageDeviceTest, SourceDialogKeepsEditsOnlyOnOk) {
  EXPECT_FALSE(device_->SourceDialog(&ui_)) << "not opened: no source dialog";
  device_->SetDeviceInfo(settings_);
  device_->Open(&ui_);
  EXPECT_TRUE(device_->SourceDialog(&ui_));
  ASSERT_TRUE(ui_.offeredFile.has_value());
  EXPECT_EQ(*ui_.offeredFile, settings_);
  EXPECT_EQ(device_->Settings(), settings_);
  CFileImageDevice untouched;
  untouched.Load();
  EXPECT_EQ(untouched.Settings(), FileImageSettings{}) << "a cancelled dialog saves nothing";

  FileImageSettings edited = settings_;
  edited.fileName = "incoming/cam.jpg";
  edited.refreshType = FileRefreshType::kAtTimes;
  edited.refreshMs = 2500;
  ui_.fileAnswer = edited;
  EXPECT_TRUE(device_->SourceDialog(&ui_));
  EXPECT_EQ(device_->Settings(), edited);
  CFileImageDevice reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.Settings(), edited);
}

}  // namespace
}  // namespace korvan
