#pragma once
// Test helpers of the schedules and the countdown: a private text table while it lives, and a
// clock the test sets.
#include <memory>
#include <string>

#include "common/private_text_table.h"
#include "platform/clock.h"

namespace korvan::test {

class CScheduleTestEnv {
 public:
  std::string TitlesPath() const { return texts_.TitlesPath(); }
  std::string File(const std::string& name) const { return texts_.Dir().File(name); }

  // Replaces the text table with one holding `records` (key, text).
  bool UseTranslations(const TextRecords& records) { return texts_.UseTranslations(records); }

 private:
  CPrivateTextTable texts_;
};

// A clock standing at a local time until the test moves it.
class CSetClock {
 public:
  explicit CSetClock(const LocalDateTime& start) { Set(start.date, start.hour, start.minute); }
  const IClock& Clock() const { return clock_; }
  void Set(const CalendarDate& date, int hour, int minute) { clock_.SetLocal(date, hour, minute); }

 private:
  CManualClock clock_;
};

}  // namespace korvan::test
