/*
 * Runs RunDemoFeeder in temporary directories. It creates missing parent directories, writes a
 * JPEG of the requested size, honours a stop flag that is already set before the first picture,
 * and fills an error string for a path or size it cannot use. A pipe that is readable before the
 * call is passed as the wake descriptor, so the feeder ends after its first picture instead of
 * waiting.
 */
#include "app/demo_feeder.h"

#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// A pipe that is readable from the start: the feeder writes its first picture and then stops.
class CReadyPipe {
 public:
  // The byte written at once keeps the read end readable for the whole life of the object.
  CReadyPipe() {
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_EQ(::write(fds_[1], "x", 1), 1);
  }
  ~CReadyPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int ReadFd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(DemoFeeder, CreatesTheDirectoryAndWritesAWholePicture) {
  test::CTempDir temp;
  const fs::path picture = fs::path(temp.Path()) / "station" / "demo" / "frame.jpg";
  DemoFeederOptions options;
  options.width = 176;
  options.height = 144;
  const std::atomic<bool> stop{false};
  CReadyPipe wake;
  std::string error;
  ASSERT_TRUE(RunDemoFeeder(picture.string(), options, stop, error, wake.ReadFd())) << error;

  CFrameImage decoded;
  ASSERT_TRUE(DecodeJpegFile(picture.string(), decoded, &error)) << error;
  EXPECT_EQ(decoded.Width(), 176);
  EXPECT_EQ(decoded.Height(), 144);
  EXPECT_EQ(std::distance(fs::directory_iterator(picture.parent_path()), fs::directory_iterator{}), 1)
      << "only the picture, no temporary file";
}

TEST(DemoFeeder, StopFlagEndsItBeforeAnyPicture) {
  test::CTempDir temp;
  const std::atomic<bool> stop{true};
  std::string error;
  // No wake descriptor is passed; the stop flag, already set, ends the run with success before
  // anything is written.
  EXPECT_TRUE(RunDemoFeeder(temp.File("frame.jpg"), {}, stop, error));
  EXPECT_FALSE(fs::exists(temp.File("frame.jpg")));
}

TEST(DemoFeeder, RefusesWhatItCannotWrite) {
  test::CTempDir temp;
  ASSERT_TRUE(test::WriteTextFile(temp.File("file"), "x"));
  const std::atomic<bool> stop{false};
  for (const auto& [path, width] : std::vector<std::pair<std::string, int>>{
           {temp.File("file") + "/frame.jpg", 640}, {"", 640}, {temp.File("frame.jpg"), 0}}) {
    DemoFeederOptions options;
    options.width = width;
    std::string error;
    EXPECT_FALSE(RunDemoFeeder(path, options, stop, error)) << path;
    EXPECT_FALSE(error.empty()) << path;
  }
  EXPECT_FALSE(fs::exists(temp.File("frame.jpg")));
}

}  // namespace
}  // namespace korvan
