#pragma once
// A weekly schedule, minute by minute: a default day for every weekday and, for any date, an
// optional day of its own that overrides its weekday's default. Stored in a side file of day
// records: the seven weekday defaults (Sunday first), then the dated days in the order added.
//
// The detection schedule is asked from the processing thread while the dialog edits it on the
// main thread, so every operation takes the schedule's lock.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/day_record.h"
#include "platform/clock.h"

namespace korvan {

class IScheduleEditor;

// File name templates of the three schedules of a camera ("%s" is the station directory).
inline constexpr const char* kDetectionScheduleFile = "%sdetection#_CAM.sch";
inline constexpr const char* kRecordingScheduleFile = "%srecording#_CAM.sch";
inline constexpr const char* kUploadScheduleFile = "%supload#_CAM.sch";

// `tmpl` with "%s" replaced by `appDir` and the camera suffix of `cameraIndex` resolved.
std::string ScheduleFilePath(std::string_view tmpl, const std::string& appDir, int cameraIndex);
// The same for this station's directory and camera.
std::string ScheduleFilePath(std::string_view tmpl);

inline constexpr int kWeekdayCount = 7;
// Largest schedule file read: room for decades of dated days.
inline constexpr std::int64_t kMaxScheduleFileBytes = 16 * 1024 * 1024;

enum class ScheduleLoadResult {
  kLoaded,   // the file's records are in force
  kNoFile,   // no file: every minute of every day is on
  kRefused,  // shorter than a week, too large, unreadable or holding a damaged record: all on
};

// What GetDay found.
inline constexpr int kDatedDayFound = 0;
inline constexpr int kWeekdayDefaultFound = 1;
inline constexpr int kNoDayFound = -1;

class CWeekSchedule {
 public:
  // `clock` gives the local date and time; it outlives the schedule.
  explicit CWeekSchedule(const IClock& clock = SystemClock());
  CWeekSchedule(const CWeekSchedule&) = delete;
  CWeekSchedule& operator=(const CWeekSchedule&) = delete;

  // Forgets every record and the today cache and reads the file; a non-empty `fileName` becomes
  // the schedule's file name, else the stored one is read. Without a usable file the schedule is
  // seven all-on weekdays and no dated days.
  ScheduleLoadResult Load(const std::string& fileName = {});
  // Rewrites the file (`fileName`, else the stored name) with every record, replacing the old
  // file only once the new one is complete. False when it cannot be written.
  bool Save(const std::string& fileName = {}) const;

  // The minute flag for the local time given; callers treat exactly kMinuteOn as on. The day in
  // force is looked up once per date and kept until the date changes, Load or Edit.
  std::uint8_t IsOn(const LocalDateTime& time);
  // IsOn for the clock's current time.
  std::uint8_t IsOnNow();

  // Index -1: copies the dated day of `date` and returns kDatedDayFound if there is one, else
  // the default of the date's weekday and kWeekdayDefaultFound. Index 0 ... 6: copies that
  // weekday default and returns kWeekdayDefaultFound. kNoDayFound (minutes untouched) for an
  // index outside these or, with index -1, a date that is not valid.
  int GetDay(const CalendarDate& date, DayMinutes& minutes, int index = -1) const;
  // Overwrites the dated day of `date` or appends one; false for a date that is not valid.
  bool SetDatedDay(const DayMinutes& minutes, const CalendarDate& date);
  // Removes the dated day of `date`, if there is one.
  void RemoveDatedDay(const CalendarDate& date);
  // Overwrites the minutes of weekday `index` (0 = Sunday); false outside 0 ... 6.
  bool SetWeekday(int index, const DayMinutes& minutes);

  // Runs the editor on this schedule, then forgets the today cache so that the next IsOn sees
  // the edits.
  void Edit(IScheduleEditor& editor);

  LocalDateTime Now() const { return clock_.LocalNow(); }
  std::string FileName() const;
  // Weekday records plus dated ones, as written to the file.
  std::size_t RecordCount() const;

 private:
  void ResetToAllOn();

  const IClock& clock_;
  mutable std::mutex mutex_;
  std::string fileName_;
  std::array<DayRecord, kWeekdayCount> weekdays_;
  std::vector<DayRecord> dated_;
  std::optional<DayRecord> today_;  // the day in force on the date in its date fields
};

}  // namespace korvan
