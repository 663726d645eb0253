/*
 * Tests ResolveCameraSuffix. With a camera number, "#CAM", "#_CAM" and "#/CAM" become "CAM<n>",
 * "_CAM<n>" and "CAM<n>/". With kNoCamera each placeholder is removed whole, so
 * "a#CAMb#_CAMc#/CAMd" leaves "abcd".
 */
#include "support/camera_suffix.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(CameraSuffix, ResolvesEveryPlaceholderForACamera) {
  EXPECT_EQ(ResolveCameraSuffix("a#CAMb#_CAMc#/CAMd", 3), "aCAM3b_CAM3cCAM3/d");
  EXPECT_EQ(ResolveCameraSuffix("%sdetection#_CAM.sch", 2), "%sdetection_CAM2.sch");
  EXPECT_EQ(ResolveCameraSuffix("Tessaro 3.0 #CAM", 12), "Tessaro 3.0 CAM12");
  EXPECT_EQ(ResolveCameraSuffix("#CAM#CAM", 0), "CAM0CAM0");
}

TEST(CameraSuffix, RemovesPlaceholdersWithoutCamera) {
  EXPECT_EQ(ResolveCameraSuffix("a#CAMb#_CAMc#/CAMd", kNoCamera), "abcd");
  EXPECT_EQ(ResolveCameraSuffix("Tessaro 3.0 #CAM", kNoCamera), "Tessaro 3.0 ");
  EXPECT_EQ(ResolveCameraSuffix("%sJPG/#/CAM", kNoCamera), "%sJPG/");
}

}  // namespace
}  // namespace korvan
