/*
 * Tests CWeekSchedule, which answers whether a local minute is on from seven weekday records and
 * any number of dated records, each a date and 1440 minute flags. It reads and writes them as a
 * file of fixed-size records, the seven weekdays first, then the dated days. A dated record takes
 * precedence over its weekday only on its own date. IsOnNow reads a given clock and keeps the day
 * it found for today until the date changes, Edit runs or Load runs. Damaged or too-short files
 * are refused with one stderr line and leave an all-on week; a trailing partial record is dropped
 * and reported.
 */
#include "detect/week_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <vector>

#include "common/temp_dir.h"
#include "detect/little_endian.h"
#include "detect/schedule_editor.h"
#include "detect/schedule_test_env.h"

namespace korvan {
namespace {

// Christmas Eve and New Year's Eve 2002 share a weekday, so one can carry a dated day while the
// other shows the weekday record.
constexpr CalendarDate kChristmasEve{2002, 12, 24};  // a Tuesday
constexpr CalendarDate kNewYearsEve{2002, 12, 31};   // a Tuesday too
// Weekdays count from 0; the tests below use 1 for Monday 23 December 2002, so Tuesday is 2.
constexpr int kTuesday = 2;

DayMinutes AllMinutes(std::uint8_t flag) {
  DayMinutes minutes;
  minutes.fill(flag);
  return minutes;
}

// A day that is on except for the minutes first ... last.
DayMinutes OffBetween(int first, int last) {
  DayMinutes minutes = AllMinutes(kMinuteOn);
  std::fill(minutes.begin() + first, minutes.begin() + last + 1, kMinuteOff);
  return minutes;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a schedule file: the weekdays (on except for one off hour each, so that a file
// falling back to all-on is told apart), then dated days.
std::vector<std::uint8_t> ScheduleFileBytes(const std::vector<CalendarDate>& dated) {
  std::vector<std::uint8_t> bytes;
  // Encodes one record into its kDayRecordSize bytes and appends them.
  auto append = [&bytes](const DayRecord& record) {
    std::array<std::uint8_t, kDayRecordSize> raw{};
    EncodeDayRecord(record, raw);
    bytes.insert(bytes.end(), raw.begin(), raw.end());
  };
  for (int weekday = 0; weekday < kWeekdayCount; ++weekday) {
    DayRecord record = AllOnDayRecord();
    record.minutes = OffBetween(60, 119);
    append(record);
  }
  for (const CalendarDate& date : dated) {
    append({date.year, date.month, date.day, AllMinutes(kMinuteOff)});
  }
  return bytes;
}

class WeekScheduleTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("detection.sch"); }

  test::CTempDir dir_;
};

TEST_F(WeekScheduleTest, WithoutAFileEveryMinuteOfTheWeekIsOn) {
  CWeekSchedule schedule;
  // No file is not an error: the file name is kept and the schedule holds its seven all-on
  // weekdays.
  EXPECT_EQ(schedule.Load(Path()), ScheduleLoadResult::kNoFile);
  EXPECT_EQ(schedule.FileName(), Path());
  EXPECT_EQ(schedule.RecordCount(), 7u);
  // 22 to 28 December 2002 is one full week, Sunday to Saturday.
  for (int day = 22; day <= 28; ++day) {
    for (int minute = 0; minute < kMinutesPerDay; ++minute) {
      ASSERT_EQ(schedule.IsOn(MakeLocalDateTime({2002, 12, day}, minute / 60, minute % 60)),
                kMinuteOn)
          << day << " " << minute;
    }
  }

  // Saving the default writes seven records filled with 1, date fields included.
  ASSERT_TRUE(schedule.Save());
  const std::vector<std::uint8_t> bytes = ReadBytes(Path());
  ASSERT_EQ(bytes.size(), 7 * kDayRecordSize);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 1; }));
  // The weekday date field written is therefore kAllOnDateField, which IsValidDate rejects in the
  // last test.
  EXPECT_EQ(le::GetI32(bytes.data()), kAllOnDateField);
}

TEST_F(WeekScheduleTest, ADatedDayOverridesItsWeekdayOnlyOnThatDate) {
  CWeekSchedule schedule;
  schedule.Load(Path());
  ASSERT_TRUE(schedule.SetDatedDay(OffBetween(600, 659), kChristmasEve));
  // 10:30 falls in the off minutes 600 to 659; 11:00 is minute 660, just past them.
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kChristmasEve, 10, 30)), kMinuteOff);
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kChristmasEve, 11, 0)), kMinuteOn);
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kNewYearsEve, 10, 30)), kMinuteOn);

  // Stored and read back: eight records, the dated one carrying its date.
  ASSERT_TRUE(schedule.Save());
  const std::vector<std::uint8_t> bytes = ReadBytes(Path());
  // 11616 bytes is eight records of 1452: 12 bytes of year, month and day as 32-bit little-endian
  // integers, then 1440 minute bytes.
  ASSERT_EQ(bytes.size(), 11616u);
  EXPECT_EQ(le::GetI32(bytes.data() + 7 * kDayRecordSize), 2002);
  EXPECT_EQ(le::GetI32(bytes.data() + 7 * kDayRecordSize + 4), 12);
  EXPECT_EQ(le::GetI32(bytes.data() + 7 * kDayRecordSize + 8), 24);
  // Minute 600, 10:00, sits 12 bytes into the dated record, after its date.
  EXPECT_EQ(bytes[7 * kDayRecordSize + 12 + 600], kMinuteOff);

  CWeekSchedule reread;
  ASSERT_EQ(reread.Load(Path()), ScheduleLoadResult::kLoaded);
  EXPECT_EQ(reread.RecordCount(), 8u);
  EXPECT_EQ(reread.IsOn(MakeLocalDateTime(kChristmasEve, 10, 30)), kMinuteOff);
  EXPECT_EQ(reread.IsOn(MakeLocalDateTime(kNewYearsEve, 10, 30)), kMinuteOn);
}

TEST_F(WeekScheduleTest, GetDayAnswersTheDatedDayOrTheWeekdayDefault) {
  CWeekSchedule schedule;
  schedule.Load(Path());
  schedule.SetWeekday(kTuesday, OffBetween(0, 59));
  schedule.SetDatedDay(OffBetween(120, 179), kChristmasEve);

  DayMinutes minutes{};
  EXPECT_EQ(schedule.GetDay(kChristmasEve, minutes), kDatedDayFound);
  EXPECT_EQ(minutes, OffBetween(120, 179));
  EXPECT_EQ(schedule.GetDay(kNewYearsEve, minutes), kWeekdayDefaultFound);
  EXPECT_EQ(minutes, OffBetween(0, 59));
  // With a weekday index the date is ignored and that weekday's record is returned; index 0 was
  // never edited and so is all on.
  EXPECT_EQ(schedule.GetDay(kChristmasEve, minutes, kTuesday), kWeekdayDefaultFound);
  EXPECT_EQ(minutes, OffBetween(0, 59));
  EXPECT_EQ(schedule.GetDay(kChristmasEve, minutes, 0), kWeekdayDefaultFound);
  EXPECT_EQ(minutes, AllMinutes(kMinuteOn));

  // Filled with 7, a value none of these days holds, so any write by a refused lookup would show.
  minutes.fill(7);
  for (int index : {-2, 7}) {
    // Only indexes 0 to 6 name a weekday.
    EXPECT_EQ(schedule.GetDay(kChristmasEve, minutes, index), kNoDayFound) << index;
  }
  // 2002 has no 30 February.
  EXPECT_EQ(schedule.GetDay({2002, 2, 30}, minutes), kNoDayFound);
  EXPECT_EQ(minutes[0], 7) << "a refused question leaves the minutes alone";
  EXPECT_FALSE(schedule.SetWeekday(7, minutes));
  EXPECT_FALSE(schedule.SetDatedDay(minutes, {2002, 13, 1}));

  // Overwriting keeps one record per date; removing brings the weekday back.
  schedule.SetDatedDay(OffBetween(180, 239), kChristmasEve);
  // Setting a date already present replaces its record instead of adding a second one.
  EXPECT_EQ(schedule.RecordCount(), 8u);
  schedule.GetDay(kChristmasEve, minutes);
  EXPECT_EQ(minutes, OffBetween(180, 239));
  schedule.RemoveDatedDay(kChristmasEve);
  // Removing a date that has no record changes nothing, so the count falls only to 7.
  schedule.RemoveDatedDay(kNewYearsEve);
  EXPECT_EQ(schedule.RecordCount(), 7u);
  EXPECT_EQ(schedule.GetDay(kChristmasEve, minutes), kWeekdayDefaultFound);
}

TEST_F(WeekScheduleTest, MinutesAreIndexedFromMidnightAndTheNextDayStartsAtByteZero) {
  CWeekSchedule schedule;
  schedule.Load(Path());
  // Monday 23 December 2002 off at its last minute, Tuesday off at its first.
  schedule.SetWeekday(1, OffBetween(1439, 1439));
  schedule.SetWeekday(kTuesday, OffBetween(0, 0));
  struct Case {
    CalendarDate date;
    int hour;
    int minute;
    std::uint8_t expected;
  };
  // Each pair sits on either side of midnight, so an off-by-one between the end of one day and
  // byte 0 of the next would flip a result.
  const Case cases[] = {
      {{2002, 12, 23}, 23, 58, kMinuteOn}, {{2002, 12, 23}, 23, 59, kMinuteOff},
      {kChristmasEve, 0, 0, kMinuteOff},   {kChristmasEve, 0, 1, kMinuteOn},
      {{2002, 12, 23}, 0, 0, kMinuteOn},   {kChristmasEve, 23, 59, kMinuteOn},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(c.date, c.hour, c.minute)), c.expected)
        << c.date.day << " " << c.hour << ":" << c.minute;
  }
  // Times that no clock gives are off rather than read outside the day.
  for (auto [hour, minute] : {std::pair{24, 0}, std::pair{-1, 0}, std::pair{0, 60}}) {
    // Hour 24 would map to minute 1440 and hour -1 to minute -60, outside the day; minute 60 would
    // alias 1:00, so each part is range-checked on its own.
    EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kChristmasEve, hour, minute)), kMinuteOff);
  }
}

// Hands the schedule to a supplied function, so each test decides what an edit does.
class FakeEditor final : public IScheduleEditor {
 public:
  explicit FakeEditor(std::function<void(CWeekSchedule&)> edit) : edit_(std::move(edit)) {}
  void EditSchedule(CWeekSchedule& schedule) override { edit_(schedule); }

 private:
  std::function<void(CWeekSchedule&)> edit_;
};

TEST_F(WeekScheduleTest, TheDayOfTodayIsKeptUntilTheDateChangesOrTheScheduleIsEdited) {
  // The clock starts at 10:00 on Christmas Eve and moves only through Set.
  test::CSetClock clock(MakeLocalDateTime(kChristmasEve, 10, 0));
  CWeekSchedule schedule(clock.Clock());
  schedule.Load(Path());
  // The first call looks up today's day and keeps it.
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOn);

  // An edit made past the editor waits for the next date.
  schedule.SetDatedDay(AllMinutes(kMinuteOff), kChristmasEve);
  // The dated day set directly is not seen: the day kept for 24 December is still the weekday.
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOn);
  clock.Set({2002, 12, 25}, 0, 0);
  // 25 December is a Wednesday with an all-on default, and the change of date drops the kept day.
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOn);
  clock.Set(kChristmasEve, 10, 1);
  // Back on 24 December the day is looked up again and now finds the all-off dated record.
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOff);

  // Edit makes its changes count at once.
  FakeEditor editor([](CWeekSchedule& edited) { edited.RemoveDatedDay(kChristmasEve); });
  // Edit runs the editor on the schedule and the kept day is refreshed afterwards, so the removal
  // shows at once.
  schedule.Edit(editor);
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOn);

  // So does Load.
  schedule.SetDatedDay(AllMinutes(kMinuteOff), kChristmasEve);
  ASSERT_TRUE(schedule.Save());
  // Save alone leaves the kept day as it was.
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOn);
  // Load with no path rereads FileName and refreshes the kept day.
  EXPECT_EQ(schedule.Load(), ScheduleLoadResult::kLoaded);
  EXPECT_EQ(schedule.IsOnNow(), kMinuteOff);
}

TEST_F(WeekScheduleTest, ShortOrDamagedFilesAreRefusedAndLeaveEveryMinuteOn) {
  // Builds seven weekdays plus a Christmas Eve record, then overwrites the one byte at offset.
  auto damaged = [](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = ScheduleFileBytes({kChristmasEve});
    bytes[offset] = value;
    return bytes;
  };
  std::vector<std::uint8_t> sixDays = ScheduleFileBytes({});
  // Six records only.
  sixDays.resize(6 * kDayRecordSize);
  std::vector<std::uint8_t> almostAWeek = ScheduleFileBytes({});
  // One byte short of seven records.
  almostAWeek.pop_back();
  // Offset of the eighth record, the only dated one.
  const std::size_t dated = 7 * kDayRecordSize;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* why;  // in the one line that reports the refusal
  };
  // Record numbers in the messages count from 1: offset 3 * kDayRecordSize lies in record 4, and
  // dated + 4 is the low byte of the dated month, turning 12 into 13.
  const std::vector<Case> cases = {
      {"empty", {}, "shorter than a week (0 bytes)"},
      {"six whole days", sixDays, "shorter than a week"},
      {"a week short of one byte", almostAWeek, "shorter than a week"},
      {"a weekday minute of 2", damaged(3 * kDayRecordSize + 12 + 500, 2), "damaged (record 4 of 8)"},
      {"a dated minute of 255", damaged(dated + 12 + 1439, 255), "damaged (record 8 of 8)"},
      {"a dated month 13", damaged(dated + 4, 13), "damaged (record 8 of 8)"},
      {"a dated 30 February", [] {
         std::vector<std::uint8_t> bytes = ScheduleFileBytes({{2003, 2, 30}});
         return bytes;
       }(), "damaged (record 8 of 8)"},
  };
  for (const Case& c : cases) {
    WriteBytes(Path(), c.bytes);
    CWeekSchedule schedule;
    // A dated New Year's Eve set before Load has to be gone after the refusal, showing that the
    // fallback replaces the whole schedule.
    schedule.SetDatedDay(AllMinutes(kMinuteOff), kNewYearsEve);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(schedule.Load(Path()), ScheduleLoadResult::kRefused) << c.what;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
    EXPECT_NE(err.find(Path() + ": "), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find(c.why), std::string::npos) << c.what << ": " << err;
    EXPECT_NE(err.find("every minute of every day is on"), std::string::npos) << err;
    EXPECT_EQ(schedule.RecordCount(), 7u) << c.what;
    // Both dates read on at 1:30, although the file's weekdays were off then and the earlier dated
    // day was off all day.
    EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kChristmasEve, 1, 30)), kMinuteOn) << c.what;
    EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kNewYearsEve, 1, 30)), kMinuteOn) << c.what;
  }

  // Weekday records carry no date, so any value there is fine.
  WriteBytes(Path(), damaged(4, 99));
  CWeekSchedule schedule;
  EXPECT_EQ(schedule.Load(Path()), ScheduleLoadResult::kLoaded);
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kNewYearsEve, 1, 30)), kMinuteOff);
}

TEST_F(WeekScheduleTest, ATrailingPartialRecordIsIgnoredAndSaid) {
  std::vector<std::uint8_t> bytes = ScheduleFileBytes({kChristmasEve});
  // 700 bytes of 0xEE, less than one record, follow eight whole records.
  bytes.resize(bytes.size() + 700, 0xEE);
  WriteBytes(Path(), bytes);
  CWeekSchedule schedule;
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(schedule.Load(Path()), ScheduleLoadResult::kLoaded);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("last schedule day record is incomplete (700 of"), std::string::npos) << err;
  EXPECT_EQ(schedule.RecordCount(), 8u);
  // The whole records before the partial one are kept: Christmas Eve is off all day, New Year's
  // Eve only from 1:00 to 1:59.
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kChristmasEve, 20, 0)), kMinuteOff);
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kNewYearsEve, 1, 30)), kMinuteOff);
  EXPECT_EQ(schedule.IsOn(MakeLocalDateTime(kNewYearsEve, 2, 0)), kMinuteOn);
}

TEST_F(WeekScheduleTest, SavingRewritesTheWholeFileInRecordOrder) {
  // Weekday date fields and the order of dated days survive a load and save unchanged.
  std::vector<std::uint8_t> original = ScheduleFileBytes({kNewYearsEve, kChristmasEve});
  // Writes 1234 into the year field of weekday record 3, and New Year's Eve precedes Christmas Eve
  // in the file, so both the field and the order have to survive as they are.
  le::PutI32(original.data() + 2 * kDayRecordSize, 1234);
  WriteBytes(Path(), original);
  CWeekSchedule schedule;
  ASSERT_EQ(schedule.Load(Path()), ScheduleLoadResult::kLoaded);
  // Save with a path writes there without taking that path as the file name.
  ASSERT_TRUE(schedule.Save(dir_.File("copy.sch")));
  EXPECT_EQ(ReadBytes(dir_.File("copy.sch")), original);
  EXPECT_EQ(schedule.FileName(), Path()) << "saving elsewhere keeps the file name";

  // A shorter schedule replaces the longer file whole, leaving nothing beside it.
  schedule.RemoveDatedDay(kNewYearsEve);
  schedule.RemoveDatedDay(kChristmasEve);
  // Save with no path writes to FileName.
  ASSERT_TRUE(schedule.Save());
  EXPECT_EQ(ReadBytes(Path()).size(), 7 * kDayRecordSize);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.Path())) ++files;
  // Only detection.sch and copy.sch are there: no temporary file is left behind.
  EXPECT_EQ(files, 2u);

  CWeekSchedule unnamed;
  // A schedule that never loaded has no file name to save to.
  EXPECT_FALSE(unnamed.Save());
  EXPECT_FALSE(schedule.Save(dir_.File("missing/dir/detection.sch")));
}

TEST(ScheduleFilePathTest, FillsInTheStationDirectoryAndTheCameraSuffix) {
  // Directory, base name, _CAM and the camera number, then .sch.
  EXPECT_EQ(ScheduleFilePath(kDetectionScheduleFile, "/srv/station/", 2),
            "/srv/station/detection_CAM2.sch");
  // kNoCamera leaves out the suffix.
  EXPECT_EQ(ScheduleFilePath(kRecordingScheduleFile, "/srv/station/", kNoCamera),
            "/srv/station/recording.sch");
  // Camera 0 still gets a suffix, and a %s in the directory is copied as it stands.
  EXPECT_EQ(ScheduleFilePath(kUploadScheduleFile, "/srv/%s/", 0), "/srv/%s/upload_CAM0.sch");
}

TEST(LocalDateTimeTest, WeekdaysAndDateChecks) {
  // 1 January 1990 was a Monday and gives 1, so WeekdayOf counts Sunday as 0.
  EXPECT_EQ(WeekdayOf(kChristmasEve), kTuesday);
  EXPECT_EQ(WeekdayOf({2000, 2, 29}), 2);
  EXPECT_EQ(WeekdayOf({1990, 1, 1}), 1);
  EXPECT_EQ(WeekdayOf({2037, 1, 1}), 4);
  // 2001 is no leap year, month 0, 31 April and year 0 do not exist, and the all-on date field in
  // all three places is not a valid date either.
  for (const CalendarDate& bad : {CalendarDate{2001, 2, 29}, CalendarDate{2002, 0, 1},
                                  CalendarDate{2002, 4, 31}, CalendarDate{0, 1, 1},
                                  CalendarDate{kAllOnDateField, kAllOnDateField, kAllOnDateField}}) {
    EXPECT_FALSE(IsValidDate(bad)) << bad.year << "-" << bad.month << "-" << bad.day;
    // WeekdayOf returns -1 for each of these rejected dates.
    EXPECT_EQ(WeekdayOf(bad), -1);
  }
  // The system clock's date has to be valid and its weekday has to agree with WeekdayOf.
  const LocalDateTime now = SystemClock().LocalNow();
  EXPECT_TRUE(IsValidDate(now.date));
  EXPECT_EQ(now.weekday, WeekdayOf(now.date));
}

}  // namespace
}  // namespace korvan
