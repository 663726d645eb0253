#pragma once
// What the main window does with the video log: it opens the first file and starts the writer
// when a run starts, runs the recording timer (1001) at the normal or the alarm period, asks the
// recording schedule at every tick and signals the writer, tells the recorder where alarms
// begin and end, and closes the file when the run stops. Main window thread only.
#include <cstdint>

#include "archive/video_recorder.h"
#include "platform/timer_host.h"

namespace korvan {

inline constexpr int kVideoLogTimerId = 1001;

class CVideoLogDriver {
 public:
  CVideoLogDriver(ITimerHost& timers, CAviRecorder& recorder) : timers_(timers), recorder_(recorder) {}
  ~CVideoLogDriver() { timers_.KillTimer(kVideoLogTimerId); }
  CVideoLogDriver(const CVideoLogDriver&) = delete;
  CVideoLogDriver& operator=(const CVideoLogDriver&) = delete;

  // "AVIEnable": the video log records at all. Read at every step, as the main window reads it.
  void SetEnabled(bool on) { enabled_ = on; }
  bool Enabled() const { return enabled_; }

  // A run starts with frames of width x height.
  void RunStarts(int width, int height);
  void AlarmBegins();
  void AlarmEnds();
  // A run stops, and at the close.
  void RunStops();
  // The recording timer's work.
  void Tick();
  // An alarm recording was started at some alarm since the station started.
  bool AlarmStarted() const { return alarmStarted_; }

 private:
  void SetPeriod(bool alarm);

  ITimerHost& timers_;
  CAviRecorder& recorder_;
  bool enabled_ = false;
  bool alarmStarted_ = false;
  bool running_ = false;  // between RunStarts and RunStops of a run that records
};

}  // namespace korvan
