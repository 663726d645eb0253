#include "archive/alarm_jpeg_saver.h"

#include "archive/pre_alarm_ring.h"
#include "image/frame_cache.h"
#include "platform/timer_host.h"

namespace korvan {

CAlarmJpegSaver::CAlarmJpegSaver(ITimerHost& timers, CFrameCache& frames)
    : timers_(timers), frames_(frames) {}

CAlarmJpegSaver::~CAlarmJpegSaver() { StopAlarmSaving(); }

bool CAlarmJpegSaver::StartAlarmSaving(const std::string& jpgDir, std::uint32_t saveRateMs,
                                       int quality, CPreAlarmRing* ring, PictureSaved saved) {
  if (saving_) return true;
  directory_ = AlarmDirectoryName(jpgDir, timers_.Clock().LocalNow());
  failedSaves_ = 0;
  failing_ = false;
  quality_ = quality;
  saved_ = std::move(saved);
  saving_ = true;
  std::string error;
  directoryMade_ = CreateAlarmDirectory(directory_, &error);
  if (!directoryMade_) {
    TellFailure(error);
  } else if (ring != nullptr && !paused_) {
    ring->WriteAll(directory_);
  }
  timers_.SetTimer(kAlarmJpegTimerId, saveRateMs, [this] { SaveAlarmPicture(); });
  return directoryMade_;
}

void CAlarmJpegSaver::StopAlarmSaving() {
  if (!saving_) return;
  timers_.KillTimer(kAlarmJpegTimerId);
  saving_ = false;
  saved_ = {};
}

void CAlarmJpegSaver::SaveAlarmPicture() {
  const std::uint64_t newest = frames_.Newest();
  if (!saving_ || newest == 0 || newest == lastSaved_) return;
  if (paused_) {
    ++failedSaves_;
    TellFailure(pauseReason_);
    return;
  }
  std::string error;
  if (!directoryMade_ && !(directoryMade_ = CreateAlarmDirectory(directory_, &error))) {
    ++failedSaves_;
    TellFailure(error);
    return;
  }
  const std::string name = AlarmPictureName(directory_, timers_.Clock().LocalNow());
  const std::uint64_t saved = SaveNewestJpeg(frames_, name, quality_, &error);
  if (saved == 0) {
    // A frame that could not be saved is not tried again; the next frame is.
    lastSaved_ = newest;
    ++failedSaves_;
    TellFailure(error);
    // The directory may be what went missing: the next tick makes sure it is there.
    directoryMade_ = false;
    return;
  }
  lastSaved_ = saved;
  if (failing_) {
    failing_ = false;
    if (resumed_) resumed_();
  }
  // A copy: the callback may end the alarm's saving, which drops saved_.
  if (const PictureSaved told = saved_) told(name);
}

void CAlarmJpegSaver::TellFailure(const std::string& reason) {
  if (failing_) return;
  failing_ = true;
  if (failed_) failed_(reason);
}

}  // namespace korvan
