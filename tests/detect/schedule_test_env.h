#pragma once
// Test helpers of the schedules and the countdown: a private text table while it lives, and a
// clock the test sets.
#include <memory>
#include <string>

#include "common/private_text_table.h"
#include "detect/local_date_time.h"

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

// A local clock standing at `now` until the test moves it.
class CSetClock {
 public:
  explicit CSetClock(LocalDateTime start) : now_(std::make_shared<LocalDateTime>(start)) {}
  LocalClock Clock() const {
    return [now = now_] { return *now; };
  }
  void Set(const CalendarDate& date, int hour, int minute) {
    *now_ = MakeLocalDateTime(date, hour, minute);
  }

 private:
  std::shared_ptr<LocalDateTime> now_;
};

}  // namespace korvan::test
