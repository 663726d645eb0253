#pragma once
// One day of a schedule: a flag for every minute, 1 = on, 0 = off, indexed hour * 60 + minute,
// and the date it belongs to. Also the record of the schedule files, stored little-endian:
// year, month and day as int32, then the 1440 minute bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/clock.h"

namespace korvan {

inline constexpr int kMinutesPerDay = 1440;
inline constexpr int kMinutesPerHour = 60;
inline constexpr std::uint8_t kMinuteOn = 1;
inline constexpr std::uint8_t kMinuteOff = 0;

using DayMinutes = std::array<std::uint8_t, kMinutesPerDay>;

inline constexpr std::size_t kDayRecordDateSize = 3 * sizeof(std::int32_t);
inline constexpr std::size_t kDayRecordSize = kDayRecordDateSize + kMinutesPerDay;
static_assert(kDayRecordSize == 1452, "schedule files hold records of 1452 bytes");

// Date fields of a weekday record made by filling the whole record with 1 (0x01010101).
inline constexpr std::int32_t kAllOnDateField = 16843009;

struct DayRecord {
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  DayMinutes minutes{};

  CalendarDate Date() const { return {year, month, day}; }
  bool IsDate(const CalendarDate& date) const {
    return year == date.year && month == date.month && day == date.day;
  }
};

// A record with every byte 1: all minutes on, date fields kAllOnDateField.
DayRecord AllOnDayRecord();

void EncodeDayRecord(const DayRecord& record, std::span<std::uint8_t, kDayRecordSize> out);

// The record in `in`, or nothing when a minute byte is neither 0 nor 1 or, for a dated record,
// the date is not a real one. Weekday records carry no date, so theirs is not checked.
std::optional<DayRecord> DecodeDayRecord(std::span<const std::uint8_t, kDayRecordSize> in,
                                         bool dated);

}  // namespace korvan
