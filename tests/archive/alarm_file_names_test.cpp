/*
 * Checks that alarm directory and picture names come from local time, and that alarm directories
 * are created along with their parents. Each case sets TZ for its scope and converts a UTC wall
 * time to local time with SystemClock. It builds the directory name from a root, then the picture
 * name from that directory, so both share one local timestamp.
 */
#include "archive/alarm_file_names.h"

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"

namespace korvan {
namespace {

TEST(AlarmFileNamesTest, NamesFollowTheLocalTime) {
  struct Case {
    const char* zone;
    WallTime time;
    const char* directory;
    const char* picture;
  };
  // The picture name is the directory's timestamp followed by the milliseconds as four digits: 7
  // ms gives "0007" and 999 gives "0999".
  const Case cases[] = {
      {"UTC0", test::UtcTime(2024, 3, 5, 7, 8, 9, 7), "/a/jpg/20240305_070809/",
       "/a/jpg/20240305_070809/20240305_0708090007.jpg"},
      // One hour east of UTC: a frame taken at 13:30 UTC is named 14:30, like the alarm's own.
      {"KVT-1", test::UtcTime(2024, 6, 1, 13, 30, 0, 999), "/a/jpg/20240601_143000/",
       "/a/jpg/20240601_143000/20240601_1430000999.jpg"},
      // West of UTC the local date is still the day before.
      {"KVT5", test::UtcTime(2025, 1, 1, 2, 59, 59, 120), "/a/jpg/20241231_215959/",
       "/a/jpg/20241231_215959/20241231_2159590120.jpg"},
  };
  for (const Case& c : cases) {
    test::CScopedTimeZone zone(c.zone);
    const LocalDateTime local = SystemClock().ToLocal(c.time);
    const std::string directory = AlarmDirectoryName("/a/jpg/", local);
    EXPECT_EQ(directory, c.directory) << c.zone;
    EXPECT_EQ(AlarmPictureName(directory, local), c.picture) << c.zone;
  }
}

TEST(AlarmFileNamesTest, PictureNamesSortInTheOrderTaken) {
  test::CScopedTimeZone zone("UTC0");
  const WallTime start = test::UtcTime(2024, 12, 31, 23, 59, 58, 0);
  std::vector<std::string> names;
  // These offsets step across 10, 100 and 1000 ms, where the millisecond count gains a digit, so a
  // name not padded to four digits would fall out of order. The last offset, 2500 ms after
  // 23:59:58, gives 00:00:00.500 on the next day and year.
  for (int ms : {0, 9, 10, 99, 100, 999, 1000, 1001, 2500}) {
    names.push_back(AlarmPictureName("d/", SystemClock().ToLocal(start + std::chrono::milliseconds(ms))));
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(names.back(), "d/20250101_0000000500.jpg");
}

TEST(AlarmFileNamesTest, DirectoriesAreCreatedWithTheirParents) {
  test::CTempDir temp;
  const std::string nested = temp.File("jpg/CAM1/20240101_000000/");
  EXPECT_TRUE(CreateAlarmDirectory(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  EXPECT_TRUE(CreateAlarmDirectory(nested)) << "an existing directory is fine";

  ASSERT_TRUE(test::WriteTextFile(temp.File("file"), "x"));
  std::string error;
  // A regular file where a parent directory should be makes creation fail, and the error text must
  // name the path that could not be made.
  EXPECT_FALSE(CreateAlarmDirectory(temp.File("file/below/"), &error));
  EXPECT_NE(error.find("file/below"), std::string::npos) << error;
}

}  // namespace
}  // namespace korvan
