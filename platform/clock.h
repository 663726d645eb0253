#pragma once
// The one clock every part of the station asks for the time: monotonic milliseconds for
// intervals, the wall clock for names and logs, and the local date and time for stamps and
// schedules. The system clock serves the running station; tests hand out a manual clock (the
// manual timer host moves its own with its timers) so that one set time holds everywhere.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace korvan {

using WallTime = std::chrono::system_clock::time_point;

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

// A moment broken down in the local time zone.
struct LocalDateTime {
  CalendarDate date;
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// A local date and time at hour:minute of `date`, its weekday filled in.
LocalDateTime MakeLocalDateTime(const CalendarDate& date, int hour, int minute);

class IClock {
 public:
  virtual ~IClock() = default;

  // Milliseconds of a clock that never jumps with wall-clock changes; only differences count.
  virtual std::int64_t MonotonicMs() const = 0;
  virtual WallTime WallNow() const = 0;
  // `time` in the clock's local time zone.
  virtual LocalDateTime ToLocal(WallTime time) const = 0;
  LocalDateTime LocalNow() const { return ToLocal(WallNow()); }
};

// The computer's clocks and time zone. Callable from any thread.
const IClock& SystemClock();

// Time that stands still until it is moved; local time is that of the computer's time zone (tests
// set TZ for a zone of their own). Readable from any thread while one thread moves it.
class CManualClock final : public IClock {
 public:
  explicit CManualClock(std::int64_t monotonicMs = 0,
                        WallTime wall = WallTime(std::chrono::hours(24 * 365 * 30)))
      : monotonicMs_(monotonicMs), wallMs_(ToMs(wall)) {}

  std::int64_t MonotonicMs() const override { return monotonicMs_.load(); }
  WallTime WallNow() const override { return WallTime(std::chrono::milliseconds(wallMs_.load())); }
  LocalDateTime ToLocal(WallTime time) const override;

  // Moves both clocks on by `ms`.
  void Advance(std::int64_t ms) {
    monotonicMs_ += ms;
    wallMs_ += ms;
  }
  // Puts the monotonic clock at `ms` and moves the wall clock by the same step.
  void SetMonotonic(std::int64_t ms) { Advance(ms - monotonicMs_.load()); }
  void SetWall(WallTime wall) { wallMs_ = ToMs(wall); }
  // Puts the wall clock at that local time.
  void SetLocal(const CalendarDate& date, int hour, int minute, int second = 0);

 private:
  static std::int64_t ToMs(WallTime time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  }

  std::atomic<std::int64_t> monotonicMs_;
  std::atomic<std::int64_t> wallMs_;
};

}  // namespace korvan
