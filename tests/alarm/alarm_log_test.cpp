/*
 * Tests for the alarm log. Each appended line gets a local-time stamp and then goes to an
 * in-memory window of the newest lines, to the log file and to subscribed listeners. A full file
 * is rotated into a single older copy. When the file is missing its directory or is a FIFO, lines
 * still reach the window, and the refusal is reported only once. The default file name follows the
 * station's camera. The fixture fixes the time zone and the clock so that every stamp is exact.
 */
#include "alarm/alarm_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "common/private_text_table.h"

namespace korvan {
namespace {

class AlarmLogTest : public ::testing::Test {
 protected:
  test::CScopedTimeZone zone_{"KVT-1"};  // one hour east of UTC
  test::CTempDir dir_;
  // The wall time 23:05:07.900 UTC on the last day of 2023 is stamped 2024-01-01 00:05.07 in the
  // fixture's zone, so the stamp crosses a year boundary and the .900 fraction does not show.
  CManualClock clock_{0, test::UtcTime(2023, 12, 31, 23, 5, 7, 900)};
};

TEST_F(AlarmLogTest, LinesCarryTheLocalTimeAndGoToMemoryFileAndListeners) {
  CAlarmLog log(clock_);
  log.SetFilePath(dir_.File("alarm_CAM1.log"));
  std::vector<std::string> heard;
  // The listener receives each line as stored, stamp included; the returned id is what Unsubscribe
  // needs.
  const int id = log.Subscribe([&](const std::string& line) { heard.push_back(line); });

  EXPECT_EQ(log.Append("Start alarming..."), "2024-01-01 00:05.07  Start alarming...");
  // 62 s after 23:05:07.900 is 23:06:09.900 UTC, so both later lines are stamped 00:06.09.
  clock_.Advance(62000);
  // CR and LF each become one space ("two  lines"), so one appended text never splits into several
  // lines in the window or the file.
  log.Append("two\r\nlines");
  log.Unsubscribe(id);
  log.Append("Alarming finished!");

  const std::vector<std::string> expected{"2024-01-01 00:05.07  Start alarming...",
                                          "2024-01-01 00:06.09  two  lines",
                                          "2024-01-01 00:06.09  Alarming finished!"};
  EXPECT_EQ(std::vector<std::string>(log.Lines().begin(), log.Lines().end()), expected);
  // The listener hears only the first two lines because it unsubscribed before the third was
  // appended.
  EXPECT_EQ(heard, std::vector<std::string>(expected.begin(), expected.begin() + 2));
  EXPECT_EQ(test::ReadTextFile(log.FilePath()),
            expected[0] + "\n" + expected[1] + "\n" + expected[2] + "\n");
  EXPECT_TRUE(log.FileWritable());

  log.Clear();
  EXPECT_TRUE(log.Lines().empty());
  log.Append("again");
  // Clear empties only the window: the file still holds the three earlier lines plus their three
  // newlines, and the new line is appended after them.
  EXPECT_EQ(test::ReadTextFile(log.FilePath()).size(),
            expected[0].size() + expected[1].size() + expected[2].size() + 3 +
                std::string("2024-01-01 00:06.09  again\n").size())
      << "the file keeps what the window cleared";
}

TEST_F(AlarmLogTest, MemoryKeepsTheNewestLinesAndAnUnwritableFileLosesNone) {
  CAlarmLog log(clock_, 3);
  log.SetFilePath(dir_.File("missing/alarm.log"));
  for (int i = 1; i <= 5; ++i) log.Append("line " + std::to_string(i));
  ASSERT_EQ(log.Lines().size(), 3u);
  // Offset 21 skips the "YYYY-MM-DD HH:MM.SS" stamp and the two spaces after it.
  EXPECT_EQ(log.Lines().front().substr(21), "line 3");
  EXPECT_EQ(log.Lines().back().substr(21), "line 5");
  // The file cannot be opened because its directory does not exist, yet the window still took
  // every line.
  EXPECT_FALSE(log.FileWritable());
}

TEST_F(AlarmLogTest, AFullFileBecomesTheOneOlderFileAndANewOneBegins) {
  CAlarmLog log(clock_);
  log.SetFilePath(dir_.File("alarm_CAM0.log"));
  const std::size_t lineBytes = std::string("2024-01-01 00:05.07  line 1\n").size();
  log.SetFileLimit(3 * lineBytes);  // full after the third line
  for (int i = 1; i <= 8; ++i) log.Append("line " + std::to_string(i));

  const std::string older = OlderLogPath(log.FilePath());
  EXPECT_EQ(older, dir_.File("alarm_CAM0.log.1"));
  EXPECT_EQ(test::ReadTextFile(older),
            "2024-01-01 00:05.07  line 4\n2024-01-01 00:05.07  line 5\n2024-01-01 00:05.07  line 6\n")
      << "only one older file is kept, the newest full one";
  EXPECT_EQ(test::ReadTextFile(log.FilePath()),
            "2024-01-01 00:05.07  line 7\n2024-01-01 00:05.07  line 8\n");
  EXPECT_FALSE(std::filesystem::exists(older + ".1"));
  EXPECT_TRUE(log.FileWritable());
}

TEST_F(AlarmLogTest, DefaultFileIsPerCameraInTheStationDirectory) {
  test::CScopedStation station("/srv/korvan/", 3);
  // The camera number becomes part of the file name, and kNoCamera drops the camera suffix.
  EXPECT_EQ(DefaultAlarmLogPath(), "/srv/korvan/alarm_CAM3.log");
  test::CScopedStation single("/srv/korvan/", kNoCamera);
  EXPECT_EQ(DefaultAlarmLogPath(), "/srv/korvan/alarm.log");
}

// A FIFO without a reader where the log file should be: appending returns at once, and the
// refusal is said once, not with every line.
TEST_F(AlarmLogTest, UnusableLogFileIsReportedOnceAndNeverWaitedFor) {
  test::CPrivateTextTable texts;  // the line's text is looked up
  CAlarmLog log(clock_);
  const std::string fifo = dir_.File("alarm.log");
  // Opening a FIFO with no reader for writing would block, so a blocking open of this path would
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  log.SetFilePath(fifo);
  ::testing::internal::CaptureStderr();
  log.Append("Start alarming...");
  log.Append("Alarming finished!");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(log.FileWritable());
  EXPECT_EQ(log.Lines().size(), 2u);
  // Two appends produce a single newline on stderr, so the refusal is reported only once.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(fifo + " is not a regular file"), std::string::npos) << err;
}

}  // namespace
}  // namespace korvan
