/*
 * Implements the calendar helpers and both clocks on std::chrono and the C time functions. Dates
 * are checked and given weekdays through year_month_day, wall times are broken down into local
 * fields with localtime_r, and the manual clock's local setter goes the other way through mktime.
 * The system clock is one static instance handed out by reference.
 */
#include "platform/clock.h"

#include <ctime>

#include "platform/monotonic_clock.h"

namespace korvan {
namespace {

std::chrono::year_month_day ToChrono(const CalendarDate& date) {
  return std::chrono::year_month_day{std::chrono::year{date.year},
                                     std::chrono::month{static_cast<unsigned>(date.month)},
                                     std::chrono::day{static_cast<unsigned>(date.day)}};
}

int MillisecondOf(WallTime time) {
  // The remainder is negative before the epoch; adding 1000 keeps it in 0 ... 999, so -1 ms gives
  // 999.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
  return static_cast<int>(ms < 0 ? ms + 1000 : ms);
}

LocalDateTime FromTm(const std::tm& tm, int millisecond) {
  LocalDateTime local;
  local.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
  local.weekday = tm.tm_wday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  local.millisecond = millisecond;
  return local;
}

std::time_t SecondsOf(WallTime time) {
  // floor rather than truncation puts -1 ms in second -1, which matches the millisecond of 999
  // above.
  return static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count());
}

LocalDateTime InLocalZone(WallTime time) {
  const std::time_t seconds = SecondsOf(time);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return FromTm(tm, MillisecondOf(time));
}

class CSystemClock final : public IClock {
 public:
  std::int64_t MonotonicMs() const override { return korvan::MonotonicMs(); }
  WallTime WallNow() const override { return std::chrono::system_clock::now(); }
  LocalDateTime ToLocal(WallTime time) const override { return InLocalZone(time); }
};

}  // namespace

bool IsValidDate(const CalendarDate& date) {
  if (date.year < 1 || date.year > 9999) return false;
  // The range checks run first so the unsigned casts in ToChrono cannot wrap; ok() then rejects
  // days past the month's end, such as 30 February.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  return ToChrono(date).ok();
}

int WeekdayOf(const CalendarDate& date) {
  if (!IsValidDate(date)) return -1;
  const std::chrono::weekday weekday{std::chrono::sys_days{ToChrono(date)}};
  // c_encoding counts from 0 for Sunday, the numbering LocalDateTime uses.
  return static_cast<int>(weekday.c_encoding());
}

LocalDateTime MakeLocalDateTime(const CalendarDate& date, int hour, int minute) {
  LocalDateTime time;
  time.date = date;
  time.weekday = WeekdayOf(date);
  time.hour = hour;
  time.minute = minute;
  return time;
}

const IClock& SystemClock() {
  static const CSystemClock clock;
  return clock;
}

LocalDateTime CManualClock::ToLocal(WallTime time) const { return InLocalZone(time); }

void CManualClock::SetLocal(const CalendarDate& date, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = date.year - 1900;
  tm.tm_mon = date.month - 1;
  tm.tm_mday = date.day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide whether daylight saving time applies at that local time.
  tm.tm_isdst = -1;
  SetWall(std::chrono::system_clock::from_time_t(std::mktime(&tm)));
}

}  // namespace korvan
