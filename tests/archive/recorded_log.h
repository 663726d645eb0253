#pragma once
// A video log recorded for the player's tests, at 2026-12-14 10:00:00 UTC (the caller sets TZ):
// ten frames a file, 1000 ms between frames, 500 ms during the alarm.
//
//   seq 1  file 1 opened                       10:00:00
//   seq 2  alarm 1 began  in file 1, frame 3   10:00:04
//   seq 3  file 1 closed, frame 9              10:00:07
//   seq 4  file 2 opened                       10:00:07
//   seq 5  alarm 1 ended  in file 2, frame 1   10:00:08
//   seq 6  file 2 closed, frame 3              10:00:10
#include <chrono>
#include <mutex>
#include <string>

#include "archive/avi_test_support.h"
#include "archive/video_log_driver.h"
#include "archive/video_recorder.h"
#include "platform/manual_timer_host.h"

namespace korvan::test {

class CPaintedFrames final : public IVideoFrameSource {
 public:
  CPaintedFrames(int width, int height) : width_(width), height_(height) {}
  bool CopyNewest(CFrameImage& copy) override {
    std::lock_guard lock(mutex_);
    PaintFrame(copy, width_, height_, served_++);
    return true;
  }

 private:
  std::mutex mutex_;
  int width_;
  int height_;
  int served_ = 0;
};

inline VideoLogSettings RecordedLogSettings(const std::string& dir) {
  VideoLogSettings settings;
  settings.path = dir + "/";
  settings.maxVidFrames = 10;
  settings.normalRateMs = 1000;
  settings.alarmRateMs = 500;
  return settings;
}

// Records the log into `dir`; returns its index.
inline CVideoLogIndex RecordSampleLog(const std::string& dir, int width = 64, int height = 48) {
  using namespace std::chrono;
  CManualTimerHost timers;
  timers.ManualClock().SetWall(sys_days{year{2026} / 12 / 14} + hours{10});
  CPaintedFrames frames(width, height);
  CAviRecorder recorder(timers.Clock());
  recorder.SetSettings(RecordedLogSettings(dir));
  recorder.SetFrameSource(&frames);
  CVideoLogDriver driver(timers, recorder);
  driver.SetEnabled(true);
  const auto tick = [&] {
    const std::uint64_t before = recorder.WritesDone();
    timers.Advance(*timers.TimerInterval(kVideoLogTimerId));
    recorder.WaitForWrites(before + 1, seconds(10));
  };
  driver.RunStarts(width, height);
  for (int i = 0; i < 4; ++i) tick();
  driver.AlarmBegins();
  for (int i = 0; i < 8; ++i) tick();
  driver.AlarmEnds();
  for (int i = 0; i < 2; ++i) tick();
  driver.RunStops();
  return recorder.Index();
}

}  // namespace korvan::test
