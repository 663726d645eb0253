#pragma once
// Calendar dates and local wall-clock times as the schedules see them: year, month, day,
// weekday, hour and minute, with a replaceable clock so tests decide what "now" is.
#include <functional>

namespace korvan {

struct CalendarDate {
  int year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;    // 1 ... 31

  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// True for a real date of the proleptic Gregorian calendar with a year from 1 to 9999.
bool IsValidDate(const CalendarDate& date);

// 0 = Sunday ... 6 = Saturday; -1 for a date that is not valid.
int WeekdayOf(const CalendarDate& date);

struct LocalDateTime {
  CalendarDate date;
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
};

// A local date and time at hour:minute of `date`, its weekday filled in.
LocalDateTime MakeLocalDateTime(const CalendarDate& date, int hour, int minute);

using LocalClock = std::function<LocalDateTime()>;

// The computer's local date and time now.
LocalDateTime LocalNow();

}  // namespace korvan
