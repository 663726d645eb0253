/*
 * Saves the live still picture as JPEG files into a fresh per-alarm directory while an alarm runs.
 * StartAlarmSaving creates the directory, writes the pre-alarm ring into it and starts a timer
 * whose ticks call SaveAlarmPicture; StopAlarmSaving kills that timer and drops the callback.
 * Every failed save is counted, but only the first failure of an alarm reaches the failure
 * callback.
 */
#include "alarm/alarm_jpeg_saver.h"

#include "alarm/pre_alarm_ring.h"
#include "alarm/still_picture.h"
#include "platform/timer_host.h"

namespace korvan {

CAlarmJpegSaver::CAlarmJpegSaver(ITimerHost& timers, CStillPicture& still)
    : timers_(timers), still_(still) {}

// Kills the timer, so no later tick calls into a destroyed saver.
CAlarmJpegSaver::~CAlarmJpegSaver() { StopAlarmSaving(); }

bool CAlarmJpegSaver::StartAlarmSaving(const std::string& jpgDir, std::uint32_t saveRateMs,
                                       int quality, CPreAlarmRing* ring, PictureSaved saved) {
  // A second start while saving keeps the first alarm's directory, quality and callback, and still
  // reports success.
  if (saving_) return true;
  const std::string directory = AlarmDirectoryName(jpgDir, timers_.Clock().LocalNow());
  failedSaves_ = 0;
  failureTold_ = false;
  std::string error;
  if (!CreateAlarmDirectory(directory, &error)) {
    directory_.clear();
    TellFailure(error);
    return false;
  }
  directory_ = directory;
  quality_ = quality;
  saved_ = std::move(saved);
  saving_ = true;
  if (ring != nullptr && !paused_) ring->WriteAll(directory_);
  timers_.SetTimer(kAlarmJpegTimerId, saveRateMs, [this] { SaveAlarmPicture(); });
  return true;
}

void CAlarmJpegSaver::StopAlarmSaving() {
  if (!saving_) return;
  timers_.KillTimer(kAlarmJpegTimerId);
  saving_ = false;
  saved_ = {};
}

void CAlarmJpegSaver::SaveAlarmPicture() {
  // A tick with no still picture newer than the last one taken for JPEG saving writes nothing.
  if (!saving_ || !still_.HasNew(StillConsumer::kJpeg)) return;
  if (paused_) {
    ++failedSaves_;
    TellFailure(pauseReason_);
    return;
  }
  const std::string name = AlarmPictureName(directory_, timers_.Clock().LocalNow());
  std::string error;
  if (!still_.SaveStillImage(name, quality_, &error)) {
    ++failedSaves_;
    TellFailure(error);
    return;
  }
  // A copy: the callback may end the alarm's saving, which drops saved_.
  if (const PictureSaved saved = saved_) saved(name);
}

void CAlarmJpegSaver::TellFailure(const std::string& reason) {
  if (failureTold_ || !failed_) return;
  failureTold_ = true;
  failed_(reason);
}

}  // namespace korvan
