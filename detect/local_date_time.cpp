/*
 * Checks calendar dates, finds their weekday through std::chrono's day count, and builds
 * LocalDateTime values from given fields or from the system clock. MakeLocalDateTime goes through
 * WeekdayOf, which goes through IsValidDate, so an invalid date gets weekday -1.
 */
#include "detect/local_date_time.h"

#include <chrono>
#include <ctime>

namespace korvan {
namespace {

std::chrono::year_month_day ToChrono(const CalendarDate& date) {
  return std::chrono::year_month_day{std::chrono::year{date.year},
                                     std::chrono::month{static_cast<unsigned>(date.month)},
                                     std::chrono::day{static_cast<unsigned>(date.day)}};
}

}  // namespace

bool IsValidDate(const CalendarDate& date) {
  // These range checks run before ToChrono so that negative or oversized fields are never cast to
  // unsigned. After them, ok() still rejects a day past the month's end, such as 2023-02-29.
  if (date.year < 1 || date.year > 9999) return false;
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  return ToChrono(date).ok();
}

int WeekdayOf(const CalendarDate& date) {
  if (!IsValidDate(date)) return -1;
  const std::chrono::weekday weekday{std::chrono::sys_days{ToChrono(date)}};
  // c_encoding gives 0 for Sunday through 6 for Saturday.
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

LocalDateTime LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
  localtime_r(&now, &local);
  LocalDateTime time;
  time.date = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  time.weekday = local.tm_wday;
  time.hour = local.tm_hour;
  time.minute = local.tm_min;
  return time;
}

}  // namespace korvan
