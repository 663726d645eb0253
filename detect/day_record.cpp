/*
 * Encodes and decodes schedule day records at fixed offsets: three little-endian int32 date fields
 * at bytes 0, 4 and 8, then the minute flags from byte 12. Decoding rejects any minute byte other
 * than 0 or 1 and, when `dated` is set, a date that is not real.
 */
#include "detect/day_record.h"

#include <algorithm>

#include "detect/little_endian.h"

namespace korvan {

DayRecord AllOnDayRecord() {
  DayRecord record;
  record.year = kAllOnDateField;
  record.month = kAllOnDateField;
  record.day = kAllOnDateField;
  record.minutes.fill(kMinuteOn);
  return record;
}

void EncodeDayRecord(const DayRecord& record, std::span<std::uint8_t, kDayRecordSize> out) {
  le::PutI32(out.data(), record.year);
  le::PutI32(out.data() + 4, record.month);
  le::PutI32(out.data() + 8, record.day);
  // The minute bytes start right after the 12 date bytes.
  std::copy(record.minutes.begin(), record.minutes.end(), out.begin() + kDayRecordDateSize);
}

std::optional<DayRecord> DecodeDayRecord(std::span<const std::uint8_t, kDayRecordSize> in,
                                         bool dated) {
  DayRecord record;
  record.year = le::GetI32(in.data());
  record.month = le::GetI32(in.data() + 4);
  record.day = le::GetI32(in.data() + 8);
  // With `dated` false the date fields are kept as read, whatever they hold, such as
  // kAllOnDateField.
  if (dated && !IsValidDate(record.Date())) return std::nullopt;
  const auto minutes = in.subspan<kDayRecordDateSize>();
  // One stray byte rejects the whole record; nothing is clamped.
  const bool flagsOnly = std::all_of(minutes.begin(), minutes.end(), [](std::uint8_t flag) {
    return flag == kMinuteOn || flag == kMinuteOff;
  });
  if (!flagsOnly) return std::nullopt;
  std::copy(minutes.begin(), minutes.end(), record.minutes.begin());
  return record;
}

}  // namespace korvan
