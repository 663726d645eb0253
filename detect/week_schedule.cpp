/*
 * Keeps a schedule for each minute of the day: seven weekday defaults plus optional dated days,
 * all held under one mutex. Load resets to all-on, decodes the whole file into locals and takes
 * them over only when every record decodes. Save writes the weekday records first and then the
 * dated ones, the same order Load expects. IsOn caches the day in force for the date it last saw.
 * Edit and Load clear that cache, and the set methods leave it as it is.
 */
#include "detect/week_schedule.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "detect/schedule_editor.h"
#include "platform/file_bytes.h"
#include "support/messages.h"
#include "support/station_file.h"

namespace korvan {
namespace {

// A schedule that cannot be used leaves every minute on; the line says so, since for detection
// that means watching at all times.
ScheduleLoadResult RefuseSchedule(const std::string& fileName, std::string_view why,
                                  const std::string& detail) {
  // The caller has already reset the schedule to all-on, so a refused file leaves every minute on,
  // as the message says.
  ReportIgnoredFile(fileName + ": " + Translate(why, "Message") + " (" + detail + "); " +
                    Translate("every minute of every day is on", "Message"));
  return ScheduleLoadResult::kRefused;
}

// The first dated record of `date`; later ones of the same date are never in force.
template <typename Records>
auto FindDate(Records& records, const CalendarDate& date) {
  // Works on both the const and the non-const vector, giving an iterator of matching constness for
  // GetDay and for the editing methods.
  return std::find_if(records.begin(), records.end(),
                      [&date](const DayRecord& record) { return record.IsDate(date); });
}

}  // namespace

std::string ScheduleFilePath(std::string_view tmpl, const std::string& appDir, int cameraIndex) {
  std::string path(tmpl);
  // Replaced as text: the directory never acts as a format.
  if (const auto at = path.find("%s"); at != std::string::npos) path.replace(at, 2, appDir);
  return ResolveCameraSuffix(path, cameraIndex);
}

std::string ScheduleFilePath(std::string_view tmpl) {
  return ScheduleFilePath(tmpl, GetAppDir(), App().cameraIndex);
}

CWeekSchedule::CWeekSchedule(const IClock& clock) : clock_(clock) {
  ResetToAllOn();
}

void CWeekSchedule::ResetToAllOn() {
  weekdays_.fill(AllOnDayRecord());
  dated_.clear();
  today_.reset();
}

ScheduleLoadResult CWeekSchedule::Load(const std::string& fileName) {
  std::lock_guard lock(mutex_);
  // Resets before reading, so every early return below leaves seven all-on weekdays, no dated days
  // and an empty today cache.
  ResetToAllOn();
  if (!fileName.empty()) fileName_ = fileName;
  if (fileName_.empty()) return ScheduleLoadResult::kNoFile;

  std::vector<std::uint8_t> bytes;
  std::string error;
  switch (ReadFileLimited(fileName_, bytes, kMaxScheduleFileBytes, &error)) {
    case FileReadResult::kRead: break;
    case FileReadResult::kMissing: return ScheduleLoadResult::kNoFile;
    case FileReadResult::kRefused: ReportIgnoredFile(error); return ScheduleLoadResult::kRefused;
  }

  // A trailing partial record is ignored (and said); a file without a whole week is not used.
  const std::size_t count = bytes.size() / kDayRecordSize;
  // For example, seven records and 100 more bytes give a count of 7 and no dated days, and the
  // leftover 100 bytes are reported below.
  if (count < static_cast<std::size_t>(kWeekdayCount)) {
    return RefuseSchedule(fileName_, "schedule file is shorter than a week",
                          std::to_string(bytes.size()) + " bytes");
  }

  std::array<DayRecord, kWeekdayCount> weekdays;
  std::vector<DayRecord> dated;
  dated.reserve(count - kWeekdayCount);
  for (std::size_t i = 0; i < count; ++i) {
    const std::span<const std::uint8_t, kDayRecordSize> raw(bytes.data() + i * kDayRecordSize,
                                                            kDayRecordSize);
    const bool isDated = i >= static_cast<std::size_t>(kWeekdayCount);
    // The decoder is told whether this is one of the first seven, weekday, records or a dated one.
    // The first damaged record refuses the whole file.
    std::optional<DayRecord> record = DecodeDayRecord(raw, isDated);
    if (!record) {
      return RefuseSchedule(fileName_, "schedule day record is damaged",
                            "record " + std::to_string(i + 1) + " of " + std::to_string(count));
    }
    if (isDated) {
      dated.push_back(*record);
    } else {
      weekdays[i] = *record;
    }
  }
  if (const std::size_t partial = bytes.size() % kDayRecordSize; partial != 0) {
    ReportIgnoredFile(fileName_ + ": " +
                      Translate("the last schedule day record is incomplete", "Message") + " (" +
                      std::to_string(partial) + " of " + std::to_string(kDayRecordSize) +
                      " bytes)");
  }
  // The members are assigned only here, after every record has decoded.
  weekdays_ = weekdays;
  dated_ = std::move(dated);
  return ScheduleLoadResult::kLoaded;
}

bool CWeekSchedule::Save(const std::string& fileName) const {
  std::vector<std::uint8_t> bytes;
  std::string path;
  {
    // The records are copied into a buffer under the lock, and the file is written after the lock
    // is released, so IsOn on the processing thread does not wait on disk I/O.
    std::lock_guard lock(mutex_);
    path = fileName.empty() ? fileName_ : fileName;
    if (path.empty()) return false;
    bytes.resize((weekdays_.size() + dated_.size()) * kDayRecordSize);
    std::size_t offset = 0;
    auto put = [&bytes, &offset](const DayRecord& record) {
      EncodeDayRecord(record, std::span<std::uint8_t, kDayRecordSize>(bytes.data() + offset,
                                                                      kDayRecordSize));
      offset += kDayRecordSize;
    };
    std::for_each(weekdays_.begin(), weekdays_.end(), put);
    std::for_each(dated_.begin(), dated_.end(), put);
  }
  return WriteFileReplacing(path, bytes);
}

std::uint8_t CWeekSchedule::IsOn(const LocalDateTime& time) {
  // A time outside the clock's ranges gives kMinuteOff without taking the lock.
  if (time.hour < 0 || time.hour >= 24 || time.minute < 0 || time.minute >= kMinutesPerHour ||
      time.weekday < 0 || time.weekday >= kWeekdayCount) {
    return kMinuteOff;
  }
  const auto index = static_cast<std::size_t>(time.hour * kMinutesPerHour + time.minute);
  std::lock_guard lock(mutex_);
  if (!today_ || !today_->IsDate(time.date)) {
    const auto dated = FindDate(dated_, time.date);
    // The chosen record is copied and given the date being asked. A weekday default carries no
    // date of its own, and without this stamp IsDate would fail on every call and the lookup would
    // repeat each minute.
    today_ = dated != dated_.end() ? *dated : weekdays_[static_cast<std::size_t>(time.weekday)];
    today_->year = time.date.year;
    today_->month = time.date.month;
    today_->day = time.date.day;
  }
  return today_->minutes[index];
}

std::uint8_t CWeekSchedule::IsOnNow() { return IsOn(clock_.LocalNow()); }

int CWeekSchedule::GetDay(const CalendarDate& date, DayMinutes& minutes, int index) const {
  if (index < -1 || index >= kWeekdayCount) return kNoDayFound;
  std::lock_guard lock(mutex_);
  // With index -1, a dated day of the date comes before its weekday's default.
  if (index == -1) {
    const int weekday = WeekdayOf(date);
    if (weekday < 0) return kNoDayFound;
    if (const auto dated = FindDate(dated_, date); dated != dated_.end()) {
      minutes = dated->minutes;
      return kDatedDayFound;
    }
    index = weekday;
  }
  minutes = weekdays_[static_cast<std::size_t>(index)].minutes;
  return kWeekdayDefaultFound;
}

bool CWeekSchedule::SetDatedDay(const DayMinutes& minutes, const CalendarDate& date) {
  if (!IsValidDate(date)) return false;
  std::lock_guard lock(mutex_);
  // Only the first record of the date is overwritten. This method never appends a second record
  // for a date it already has, so duplicate dates can come only from a loaded file.
  if (const auto dated = FindDate(dated_, date); dated != dated_.end()) {
    dated->minutes = minutes;
    return true;
  }
  DayRecord record;
  record.year = date.year;
  record.month = date.month;
  record.day = date.day;
  record.minutes = minutes;
  dated_.push_back(record);
  return true;
}

void CWeekSchedule::RemoveDatedDay(const CalendarDate& date) {
  std::lock_guard lock(mutex_);
  // Only the first record of the date is erased. A later record of the same date, which can come
  // only from a file, then becomes the one in force.
  if (const auto dated = FindDate(dated_, date); dated != dated_.end()) dated_.erase(dated);
}

bool CWeekSchedule::SetWeekday(int index, const DayMinutes& minutes) {
  if (index < 0 || index >= kWeekdayCount) return false;
  std::lock_guard lock(mutex_);
  weekdays_[static_cast<std::size_t>(index)].minutes = minutes;
  return true;
}

void CWeekSchedule::Edit(IScheduleEditor& editor) {
  // The editor runs without the lock held, because it works through this schedule's own methods
  // and each of them takes the non-recursive mutex.
  editor.EditSchedule(*this);
  std::lock_guard lock(mutex_);
  today_.reset();
}

std::string CWeekSchedule::FileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

std::size_t CWeekSchedule::RecordCount() const {
  std::lock_guard lock(mutex_);
  return weekdays_.size() + dated_.size();
}

}  // namespace korvan
