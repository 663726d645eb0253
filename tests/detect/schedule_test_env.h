#pragma once
// Test helpers of the schedules and the countdown: a private text table while it lives, and a
// clock the test sets.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/korvan_app.h"
#include "common/temp_dir.h"
#include "detect/local_date_time.h"
#include "support/text_table.h"

namespace korvan::test {

class CScheduleTestEnv {
 public:
  CScheduleTestEnv() : saved_(std::move(App().textTable)) {
    App().textTable = std::make_unique<CTextTable>(TitlesPath());
  }
  ~CScheduleTestEnv() { App().textTable = std::move(saved_); }
  CScheduleTestEnv(const CScheduleTestEnv&) = delete;
  CScheduleTestEnv& operator=(const CScheduleTestEnv&) = delete;

  std::string TitlesPath() const { return files_.File("titles.txt"); }
  std::string File(const std::string& name) const { return files_.File(name); }

  // Replaces the text table with one holding `records` (key, text).
  void UseTranslations(const std::vector<std::pair<std::string, std::string>>& records) {
    std::string text;
    for (const auto& [key, value] : records) text += CTextTable::EncodeRecord(key, value);
    WriteTextFile(TitlesPath(), text);
    App().textTable = std::make_unique<CTextTable>(TitlesPath());
    App().textTable->Load();
  }

 private:
  CTempDir files_;
  std::unique_ptr<CTextTable> saved_;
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
