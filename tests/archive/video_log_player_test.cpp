// The player's list, selection, play and texts over a recorded log.
#include <gtest/gtest.h>

#include <ctime>

#include "archive/recorded_log.h"
#include "archive/video_log_player.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

class VideoLogPlayerTest : public ::testing::Test {
 protected:
  VideoLogPlayerTest() { tzset(); }
  ~VideoLogPlayerTest() override { tzset(); }

  test::CScopedEnv tz_{"TZ", std::string("UTC0")};
  test::CTempDir dir_;
  // The comma operator calls tzset before recording, because members are initialized in order
  // before the constructor body runs. The recorded times then follow the UTC0 that tz_ set just
  // above.
  CVideoLogIndex index_ = (tzset(), test::RecordSampleLog(dir_.Path()));
  CVideoLogPlayer player_{index_, test::RecordedLogSettings(dir_.Path())};
};

TEST_F(VideoLogPlayerTest, TheRecordingAsTheIndexHasIt) {
  ASSERT_EQ(index_.Records().size(), 6u);
  // Type codes as the recorder writes them, matching the table in recorded_log.h: 1 file opened, 3
  // alarm began, 2 file closed, 4 alarm ended.
  const std::uint16_t types[] = {1, 3, 2, 1, 4, 2};
  const std::uint32_t frames[] = {0, 3, 9, 0, 1, 3};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(index_.Records()[i].type, types[i]) << i;
    EXPECT_EQ(index_.Records()[i].frame, frames[i]) << i;
  }
  EXPECT_EQ(index_.Records()[1].time.second, 4);
}

TEST_F(VideoLogPlayerTest, PlayFollowsTheRecordsAndTimesFramesByTheirRate) {
  ASSERT_EQ(player_.LineCount(), 6);
  EXPECT_NE(player_.LineText(0).find("kv_avi2.avi/3"), std::string::npos) << player_.LineText(0);
  ASSERT_TRUE(player_.Select(5));  // the oldest record: file 1 opened
  EXPECT_EQ(player_.PositionText(), "kv_avi1.avi/0");
  EXPECT_EQ(player_.TimeText(), "2026/12/14, 10:00:00");
  EXPECT_EQ(player_.Picture().Width(), 64);

  // Before the alarm, frames are 1000 ms apart, so two steps from 10:00:00 reach 10:00:02 and the
  // selection stays on the opening record.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(player_.PlayStep());
  EXPECT_EQ(player_.SelectedLine(), 5);
  EXPECT_EQ(player_.TimeText(), "2026/12/14, 10:00:02");
  ASSERT_TRUE(player_.PlayStep());  // frame 3: the alarm's begin becomes the selection
  EXPECT_EQ(player_.SelectedLine(), 4);
  EXPECT_EQ(player_.TimeText(), "2026/12/14, 10:00:04");
  // From the alarm's begin at frame 3 and 10:00:04, four steps at 500 ms land on frame 7 at
  // 10:00:06.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(player_.PlayStep());  // frame 7, 2 s later at 500 ms
  EXPECT_EQ(player_.TimeText(), "2026/12/14, 10:00:06");
  EXPECT_EQ(player_.Progress(), 7u);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(player_.PlayStep());
  EXPECT_EQ(player_.SelectedLine(), 3);  // file 1 closed at frame 9
  ASSERT_TRUE(player_.PlayStep());       // on into file 2
  EXPECT_EQ(player_.PositionText(), "kv_avi2.avi/0");
  EXPECT_EQ(player_.SelectedLine(), 2);
  // Progress counts frames across files: file 1 holds ten (0 to 9), so file 2's first frame is 10.
  // Its four frames make a range of 14.
  EXPECT_EQ(player_.Progress(), 10u);
  EXPECT_EQ(player_.ProgressRange(), 14u);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(player_.PlayStep());
  EXPECT_EQ(player_.SelectedLine(), 0);
  EXPECT_FALSE(player_.PlayStep());  // the end of the last file
}

TEST_F(VideoLogPlayerTest, ARecordWithoutItsFileOrFrameIsNotSelected) {
  CVideoLogIndex index = index_;
  AviIndexRecord beyond = index.Records()[5];
  beyond.frame = 20;  // file 2 holds 4 frames
  index.Append(beyond);
  AviIndexRecord opened = index.Records()[3];
  opened.fileNumber = 3;  // a file that was never closed
  index.Append(opened);
  CVideoLogPlayer player(index, test::RecordedLogSettings(dir_.Path()));
  std::string error;
  EXPECT_FALSE(player.Select(0, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(player.Select(1, &error));
  EXPECT_EQ(player.SelectedLine(), -1);
  EXPECT_TRUE(player.Select(2));
}

TEST(VideoLogTimeTest, MillisecondsCarryAcrossDaysMonthsAndYears) {
  // 100 ms added to 23:59:59.900 on the last day of December rolls every field over into the next
  // year. Subtracting 59900 ms returns to 23:59:00.000.
  const AviIndexTime time{2026, 12, 4, 31, 23, 59, 59, 900};
  EXPECT_EQ(AddMilliseconds(time, 100), (AviIndexTime{2027, 1, 5, 1, 0, 0, 0, 0}));
  EXPECT_EQ(AddMilliseconds(time, -900 - 59000), (AviIndexTime{2026, 12, 4, 31, 23, 59, 0, 0}));
}

}  // namespace
}  // namespace korvan
