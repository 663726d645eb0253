/*
 * Checks how mask file names are chosen per camera and how a motion detector loads and saves its
 * mask under them. MaskFileToSave gives a camera index its own _CAM name. MaskFileToLoad picks
 * that name only once the file exists and otherwise falls back to mask.dat. ScopedCamera swaps the
 * camera index and directory held by App() for one scope. AttachedDetector sets the picture size
 * inside that scope, which is when the detector reads its file.
 */
#include "detect/mask_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/korvan_app.h"
#include "common/temp_dir.h"
#include "detect/motion_detector.h"

namespace korvan {
namespace {

// Any index, zero included, adds _CAM and the number, and kNoCamera keeps the plain name. The
// directory is prefixed as given, so an empty one leaves a bare name.
TEST(MaskFile, EveryCameraSavesItsOwnFile) {
  EXPECT_EQ(MaskFileToSave("", kNoCamera), "mask.dat");
  EXPECT_EQ(MaskFileToSave("/srv/station/", kNoCamera), "/srv/station/mask.dat");
  EXPECT_EQ(MaskFileToSave("/srv/station/", 2), "/srv/station/mask_CAM2.dat");
  EXPECT_EQ(MaskFileToSave("", 0), "mask_CAM0.dat");
}

TEST(MaskFile, CameraWithoutItsOwnFileReadsTheSharedOne) {
  test::CTempDir dir;
  const std::string base = dir.Path() + "/";
  // Nothing stored yet: the shared name, which the loader then finds missing.
  EXPECT_EQ(MaskFileToLoad(base, 2), base + "mask.dat");

  ASSERT_TRUE(test::WriteTextFile(base + "mask.dat", "shared"));
  EXPECT_EQ(MaskFileToLoad(base, 2), base + "mask.dat");
  EXPECT_EQ(MaskFileToLoad(base, kNoCamera), base + "mask.dat");

  ASSERT_TRUE(test::WriteTextFile(base + "mask_CAM2.dat", "camera 2"));
  EXPECT_EQ(MaskFileToLoad(base, 2), base + "mask_CAM2.dat");
  EXPECT_EQ(MaskFileToLoad(base, 3), base + "mask.dat");  // never camera 2's
  // The one-argument form turns a camera's name into the shared one and keeps an empty name empty.
  EXPECT_EQ(MaskFileToLoad(std::string("mask_CAM7.dat")), "mask.dat");
  EXPECT_EQ(MaskFileToLoad(std::string()), "");  // a detector told to use no mask file
}

// Makes this process a given camera in a given station directory for one test.
class ScopedCamera {
 public:
  // The old values are taken in the initializer list before being overwritten. That lets the
  // destructor restore them when the scope ends, also after a failed assertion returns early.
  ScopedCamera(int cameraIndex, std::string appDir)
      : savedIndex_(App().cameraIndex), savedDir_(App().appDir) {
    App().cameraIndex = cameraIndex;
    App().appDir = std::move(appDir);
  }
  ~ScopedCamera() {
    App().cameraIndex = savedIndex_;
    App().appDir = savedDir_;
  }
  ScopedCamera(const ScopedCamera&) = delete;
  ScopedCamera& operator=(const ScopedCamera&) = delete;

 private:
  int savedIndex_;
  std::string savedDir_;
};

class CameraMaskTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 4;

  // A detector of camera `cameraIndex` with its picture size set, so its mask file has been read.
  std::unique_ptr<CMotionDetector> AttachedDetector(int cameraIndex) {
    // SetPictureSize runs while the override is in place, so the file it reads is the one for
    // cameraIndex in base_; the override ends on return.
    ScopedCamera camera(cameraIndex, base_);
    auto detector = std::make_unique<CMotionDetector>();
    EXPECT_EQ(detector->SetPictureSize(kWidth, kHeight), 1);
    return detector;
  }

  static CRegionMask MaskWithRect(int x0, int y0, int x1, int y1) {
    CRegionMask mask;
    EXPECT_TRUE(mask.Reset(kWidth, kHeight));
    mask.FillRect(x0, y0, x1, y1, kMaskIgnored);
    return mask;
  }

  test::CTempDir dir_;
  std::string base_ = dir_.Path() + "/";
};

TEST_F(CameraMaskTest, CameraStartsFromTheSharedMaskAndSavesItsOwn) {
  const CRegionMask shared = MaskWithRect(0, 0, 4, 2);
  ASSERT_TRUE(shared.Save(base_ + "mask.dat"));

  auto camera2 = AttachedDetector(2);
  EXPECT_EQ(camera2->MaskFileName(), base_ + "mask_CAM2.dat");
  EXPECT_EQ(camera2->Mask().Bytes(), shared.Bytes());

  camera2->EditableMask()->Invert();
  // Saving under the detector's own name writes mask_CAM2.dat, and the reload below shows that
  // mask.dat kept its bytes.
  ASSERT_EQ(camera2->SaveMask(camera2->MaskFileName()), 1);
  EXPECT_TRUE(std::filesystem::exists(base_ + "mask_CAM2.dat"));
  CRegionMask stillShared;
  ASSERT_TRUE(stillShared.Reset(kWidth, kHeight));
  ASSERT_TRUE(stillShared.Load(base_ + "mask.dat"));
  EXPECT_EQ(stillShared.Bytes(), shared.Bytes());

  // Camera 2 now reads its own file; camera 3 still gets the shared one.
  EXPECT_NE(AttachedDetector(2)->Mask().Bytes(), shared.Bytes());
  EXPECT_EQ(AttachedDetector(3)->Mask().Bytes(), shared.Bytes());
}

TEST_F(CameraMaskTest, OneCamerasMaskNeverReachesAnother) {
  ASSERT_TRUE(MaskWithRect(0, 0, 7, 3).Save(base_ + "mask_CAM2.dat"));
  const auto camera3 = AttachedDetector(3);
  EXPECT_EQ(camera3->MaskFileName(), base_ + "mask_CAM3.dat");
  // No mask.dat exists and camera 2's file is never a fallback, so camera 3 ends up with no
  // ignored pixel.
  EXPECT_EQ(std::count(camera3->Mask().Bytes().begin(), camera3->Mask().Bytes().end(), kMaskIgnored), 0);

  // A station without a camera number keeps the plain name.
  EXPECT_EQ(AttachedDetector(kNoCamera)->MaskFileName(), base_ + "mask.dat");
}

// The camera's own file exists, so it is the one chosen even though it fails to load, and the
// shared rectangle does not appear.
TEST_F(CameraMaskTest, DamagedOwnFileIsNotReplacedByTheSharedOne) {
  ASSERT_TRUE(MaskWithRect(0, 0, 4, 2).Save(base_ + "mask.dat"));
  ASSERT_TRUE(test::WriteTextFile(base_ + "mask_CAM2.dat", "bad"));
  const auto camera2 = AttachedDetector(2);
  EXPECT_EQ(std::count(camera2->Mask().Bytes().begin(), camera2->Mask().Bytes().end(), kMaskIgnored), 0);
}

}  // namespace
}  // namespace korvan
