/*
 * Checks ParseCameraOption: a case-sensitive "/c" anywhere in the line gives a camera, read from
 * the number after it; no digits give 0, trailing text is ignored, too large a number stops at
 * 2147483647, and no "/c" gives no value.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(CommandLine, ReadsTheCameraOption) {
  const struct {
    const char* line;
    std::optional<int> camera;
  } cases[] = {
      {"/c 2", 2},       {"/c:2", 2},        {"/c 12 /x", 12},   {"/cx5", 5},         {"/c", 0},
      {"/c ", 0},        {"/c 0", 0},        {"", std::nullopt}, {"/x 3", std::nullopt},
      {"/C 3", std::nullopt},  // the option is case-sensitive
      {"-v /c 7", 7},    {"/c  +4", 4},      {"/c -3", -3},      {"/c abc", 0},       {"/c 3x", 3},
      {"/c 99999999999", 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCameraOption(c.line), c.camera) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace korvan
