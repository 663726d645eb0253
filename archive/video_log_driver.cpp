/*
 * Turns the main window's run and alarm events into calls on the recorder and one recording timer,
 * whose period follows the alarm state.
 */
#include "archive/video_log_driver.h"

namespace korvan {

void CVideoLogDriver::SetPeriod(bool alarm) {
  // Killing the timer first means a period switch never leaves the old timer running; when the
  // current mode does not save, the timer stays off.
  timers_.KillTimer(kVideoLogTimerId);
  const VideoLogSettings settings = recorder_.Settings();
  if (alarm ? !settings.saveAlarm : !settings.saveNormal) return;
  timers_.SetTimer(kVideoLogTimerId, alarm ? settings.alarmRateMs : settings.normalRateMs, [this] { Tick(); });
}

void CVideoLogDriver::RunStarts(int width, int height) {
  if (!enabled_) return;
  running_ = true;
  recorder_.OpenNextFile(width, height);
  recorder_.StartWriter();
  SetPeriod(false);
}

void CVideoLogDriver::AlarmBegins() {
  if (!enabled_) return;
  recorder_.AlarmBegins();
  alarmStarted_ = true;
  if (running_) SetPeriod(true);
}

void CVideoLogDriver::AlarmEnds() {
  // The recorder hears of an alarm end only if some alarm recording was ever begun, whether or not
  // the log is still enabled.
  if (alarmStarted_) recorder_.AlarmEnds();
  if (enabled_ && running_) SetPeriod(false);
}

void CVideoLogDriver::RunStops() {
  running_ = false;
  timers_.KillTimer(kVideoLogTimerId);
  if (enabled_) {
    recorder_.StopWriter();
    recorder_.AlarmEnds();
  }
  // The file is closed even when the log is disabled.
  recorder_.CloseFile();
}

void CVideoLogDriver::Tick() {
  const VideoLogSettings settings = recorder_.Settings();
  if (!enabled_ || !(settings.saveNormal || settings.saveAlarm)) return;
  // A frame is signalled only in minutes the recording schedule marks as on.
  if (recorder_.Schedule().IsOnNow() != kMinuteOn) return;
  recorder_.SignalFrame();
}

}  // namespace korvan
