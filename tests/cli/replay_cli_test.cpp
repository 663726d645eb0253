// korvan --replay against the plain reference detector: the program's region counts and block
// maps must equal the reference's for every frame of a recorded sequence.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/temp_dir.h"
#include "detect/region_mask.h"
#include "detect/sensitivity_profile.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/jpeg_codec.h"
#include "tests/detect/reference/reference_detector.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// After the 1:4 reduction the picture is 660 / 4 = 165 blocks of pixels wide and 240 / 4 = 60
// high, the size the mask in AppliesAMaskAndUserProfiles is made with.
constexpr int kWidth = 660;  // wide enough for the 1:4 reduction, not a multiple of 4 after it
constexpr int kHeight = 240;
constexpr int kFrames = 90;  // the object comes at frame 60, once the scene is learnt

// Writes frame_00.jpg ... : a noisy textured scene that a bright object crosses.
void RecordScene(const std::string& dir) {
  // A fixed seed makes the recorded noise the same in every run, and the state runs on across
  // frames, so each frame gets fresh noise.
  std::uint32_t state = 99;
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * 3 * kHeight);
  for (int frame = 0; frame < kFrames; ++frame) {
    // Before frame 60 the 120-pixel object lies wholly left of the picture; from then on it moves
    // 24 pixels a frame, e.g. frame 61 covers x 24 to 143, and frame 88 starts at 672, past the
    // right edge.
    const int objectX = frame < 60 ? -400 : (frame - 60) * 24;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        state = state * 1664525u + 1013904223u;
        // Background grey is 30 plus a 0 to 29 gradient plus noise of -5 to 5, so it stays between
        // 25 and 64.
        int value = 30 + (x * 3 + y * 5) % 30 + static_cast<int>((state >> 24) % 11) - 5;
        const bool object = x >= objectX && x < objectX + 120 && y >= 60 && y < 180;
        // The object is a checkerboard of 8-pixel squares at 150 and 250, far brighter than any
        // background value.
        if (object) value = (x / 8 + y / 8) % 2 ? 250 : 150;
        std::uint8_t* px = &bgr[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        px[0] = static_cast<std::uint8_t>(value);
        px[1] = static_cast<std::uint8_t>(value * 9 / 10);
        // Background red is 80% of the value but the object's red is the full value, so the object
        // also differs in colour from the scene.
        px[2] = static_cast<std::uint8_t>(object ? value : value * 8 / 10);
      }
    }
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%02d.jpg", frame);
    // Quality 90 and a stride of three bytes per pixel; a failed write ends only this call of
    // RecordScene, with the test failed.
    ASSERT_TRUE(EncodeJpegToFile(ConstBgrView{bgr.data(), kWidth, kHeight, kWidth * 3}, 90, dir + name));
  }
}

reference::Params ReferenceParams(const SensitivityProfile& p) {
  // The braced list fills reference::Params by position, so its order must follow the field order
  // of Params; a swap would compile and compare against the wrong settings.
  return reference::Params{p.blockSize,   p.backgroundAdaptation, p.frameMemoryWeight, p.backgroundThreshold,
                           p.lightInvariance, p.noiseAdaptationWeight, p.forgetting, p.learning,
                           p.noiseThreshold, p.minimalSize, p.closingRadius};
}

// What the replay must print, computed with the reference from the same JPEG files.
std::string ExpectedOutput(const std::string& dir, const SensitivityProfile& profile, bool small,
                           const std::vector<std::uint8_t>& mask, int* framesWithMotion) {
  std::ostringstream out;
  // The detector is made on the first frame, once GreyFromBgr has given the working width and
  // height, and that first grey picture is its starting scene.
  std::unique_ptr<reference::Detector> detector;
  *framesWithMotion = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%02d.jpg", frame);
    CFrameImage picture;
    EXPECT_TRUE(DecodeJpegFile(dir + name, picture));
    int w = 0;
    int h = 0;
    const std::vector<std::uint8_t> grey =
        reference::GreyFromBgr(picture.Pixels(), picture.Width(), picture.Height(), picture.Stride(), small, w, h);
    if (!detector) {
      detector = std::make_unique<reference::Detector>(w, h, ReferenceParams(profile), mask, grey);
    }
    detector->ProcessFrame(grey);
    const int regions = detector->CountRegions();
    *framesWithMotion += regions > 0;
    out << "frame=" << frame << " regions=" << regions << '\n';
    // One text row per block row, '#' for a set block, laid out as the replay prints with --map so
    // the two strings compare whole.
    for (int by = 0; by < detector->BY(); ++by) {
      for (int bx = 0; bx < detector->BX(); ++bx) out << (detector->Map()[by * detector->BX() + bx] ? '#' : '.');
      out << '\n';
    }
  }
  return out.str();
}

class ReplayCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Recorded once for the whole suite and shared by every test; each test gets its own work_
    // directory.
    scene_ = new test::CTempDir;
    RecordScene(scene_->Path());
  }
  static void TearDownTestSuite() { delete scene_; }

  std::string Replay(std::vector<std::string> options, int expectedStatus = 0) {
    std::vector<std::string> args{"--replay", scene_->Path(), "--map"};
    args.insert(args.end(), options.begin(), options.end());
    std::string out;
    std::string err;
    EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, args, {}, work_.Path(), &out, &err), expectedStatus) << err;
    // On success the replay's standard output is returned, otherwise its standard error, where the
    // tests look for the reason.
    return expectedStatus == 0 ? out : err;
  }

  static test::CTempDir* scene_;
  test::CTempDir work_;
};
test::CTempDir* ReplayCli::scene_ = nullptr;

TEST_F(ReplayCli, MatchesTheReferenceForEveryBuiltInProfileAtBothScales) {
  const std::vector<SensitivityProfile> profiles = BuiltInProfiles();
  for (int index = 0; index < static_cast<int>(profiles.size()); ++index) {
    for (bool small : {false, true}) {
      SCOPED_TRACE(profiles[index].name + (small ? " small" : ""));
      std::vector<std::string> options{"--profile", std::to_string(index)};
      if (small) options.push_back("--small");
      int framesWithMotion = 0;
      EXPECT_EQ(Replay(options), ExpectedOutput(scene_->Path(), profiles[index], small, {}, &framesWithMotion));
      EXPECT_GT(framesWithMotion, 0);
    }
  }
  // Without --profile the default detection windows choose profile 2.
  int unused = 0;
  EXPECT_EQ(Replay({}), ExpectedOutput(scene_->Path(), profiles[2], false, {}, &unused));
}

TEST_F(ReplayCli, AppliesAMaskAndUserProfiles) {
  const std::vector<SensitivityProfile> builtIns = BuiltInProfiles();
  CRegionMask mask;
  ASSERT_TRUE(mask.Reset(kWidth / 4, kHeight / 4));
  mask.FillRect(40, 10, 90, 50, 1);
  ASSERT_TRUE(mask.Save(work_.File("mask.dat")));

  int framesWithMotion = 0;
  // The reference gets the same mask bytes that were saved for the program.
  EXPECT_EQ(Replay({"--small", "--profile", "3", "--mask", work_.File("mask.dat")}),
            ExpectedOutput(scene_->Path(), builtIns[3], true, mask.Bytes(), &framesWithMotion));

  SensitivityProfile custom = builtIns[3];
  custom.name = "shop door";
  custom.builtIn = false;
  custom.blockSize = 10;
  custom.closingRadius = 1;
  custom.minimalSize = 3;
  ASSERT_TRUE(WriteProfileFile(work_.File("custom.mdp"), {custom}));
  // Without --custom index 5 is refused (see RefusesWhatItCannotUse), so the one profile in the
  // file takes the index after the built-ins.
  EXPECT_EQ(Replay({"--small", "--custom", work_.File("custom.mdp"), "--profile", "5"}),
            ExpectedOutput(scene_->Path(), custom, true, {}, &framesWithMotion));
}

TEST_F(ReplayCli, RefusesWhatItCannotUse) {
  EXPECT_NE(Replay({"--profile", "5"}, 1).find("no profile 5"), std::string::npos);
  EXPECT_NE(Replay({"--mask", work_.File("missing.dat")}, 1).find("mask"), std::string::npos);
  std::string err;
  // work_ holds no JPEG files, only what the tests put there.
  EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, {"--replay", work_.Path()}, {}, work_.Path(), nullptr, &err), 1);
  EXPECT_NE(err.find("no JPEG pictures"), std::string::npos) << err;
  // --map without --replay ends with status 2, unlike the status 1 of a source or option that
  // cannot be used.
  EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, {"--map"}, {}, work_.Path(), nullptr, &err), 2);
}

// What is neither a directory nor a file is named for what it is, and never opened: a FIFO
// nobody writes would hold the replay for ever.
TEST_F(ReplayCli, NamesWhatASourceIsWhenItIsNeitherDirectoryNorFile) {
  const std::string fifo = work_.File("pictures.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string deviceLink = work_.File("camera");
  // A link to /dev/null checks that the link is followed and the device it points at is named.
  ASSERT_EQ(::symlink("/dev/null", deviceLink.c_str()), 0);
  for (const auto& [source, kind] : {std::pair{fifo, "is a FIFO"}, std::pair{deviceLink, "is a character device"}}) {
    std::string err;
    EXPECT_EQ(test::RunToEnd(KORVAN_BINARY, {"--replay", source}, {}, work_.Path(), nullptr, &err), 1) << source;
    EXPECT_NE(err.find(source + " " + kind), std::string::npos) << err;
    // The generic message must not be printed alongside, or in place of, the precise kind.
    EXPECT_EQ(err.find("not a directory:"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace korvan
