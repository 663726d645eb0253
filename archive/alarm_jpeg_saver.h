#pragma once
// Saves the pictures of an alarm: at its beginning a new directory below the archive root named
// by the local start time, the pre-alarm frames written into it, then the newest frame every
// "JPGSaveRate" ms for as long as new frames arrive. Runs on the main window's thread.
#include <cstdint>
#include <functional>
#include <string>

#include "archive/alarm_file_names.h"

namespace korvan {

class CFrameCache;
class CPreAlarmRing;
class ITimerHost;

// The main window's timer that saves the alarm pictures.
inline constexpr int kAlarmJpegTimerId = 1006;

class CAlarmJpegSaver {
 public:
  // Told of every picture that is completely in place, newest last.
  using PictureSaved = std::function<void(const std::string& path)>;
  // Told when the alarm's pictures begin to be lost, with the first reason: the directory cannot
  // be made, or a picture cannot be written (a full disk, an unwritable archive). Once for each
  // stretch of failures, never once a picture.
  using SaveFailed = std::function<void(const std::string& reason)>;
  // Told when a picture is saved again after such a stretch.
  using SaveResumed = std::function<void()>;

  // Pictures are named by the local time of the timers' clock; they are the frames of `frames`.
  CAlarmJpegSaver(ITimerHost& timers, CFrameCache& frames);
  ~CAlarmJpegSaver();
  CAlarmJpegSaver(const CAlarmJpegSaver&) = delete;
  CAlarmJpegSaver& operator=(const CAlarmJpegSaver&) = delete;

  // Creates the alarm directory below `jpgDir` (ending in '/'), lets `ring` (may be null) write
  // its frames there and starts saving every `saveRateMs` at `quality`. Does nothing and returns
  // true while an alarm's saving runs already; false when the directory cannot be created now:
  // the pre-alarm frames are lost then, but every tick tries again, so that the alarm's pictures
  // are saved as soon as the archive takes them. A failure never holds up the alarm.
  bool StartAlarmSaving(const std::string& jpgDir, std::uint32_t saveRateMs, int quality,
                        CPreAlarmRing* ring, PictureSaved saved);
  void SetFailureListener(SaveFailed listener) { failed_ = std::move(listener); }
  void SetResumeListener(SaveResumed listener) { resumed_ = std::move(listener); }
  // Ends the alarm's saving; the next alarm gets a directory of its own.
  void StopAlarmSaving();

  // While paused (the archive's disk is full, for `reason`) the alarm goes on without pictures:
  // no picture is begun that could not be finished, the loss is told as a failed save would be,
  // and saving picks up again once unpaused.
  void SetPaused(bool paused, std::string reason = {}) {
    paused_ = paused;
    pauseReason_ = std::move(reason);
  }
  bool Paused() const { return paused_; }

  bool Saving() const { return saving_; }
  // The current (or last) alarm directory, ending in '/', whether or not it could be made yet;
  // "" before the first alarm.
  const std::string& Directory() const { return directory_; }
  // Pictures of the current alarm that could not be written.
  int FailedSaves() const { return failedSaves_; }

  // One timer tick: saves the newest frame when one arrived since the last picture.
  void SaveAlarmPicture();

 private:
  void TellFailure(const std::string& reason);

  ITimerHost& timers_;
  CFrameCache& frames_;
  std::uint64_t lastSaved_ = 0;  // the cache's number of the frame saved last
  bool saving_ = false;
  std::string directory_;
  int quality_ = 0;
  int failedSaves_ = 0;
  PictureSaved saved_;
  SaveFailed failed_;
  SaveResumed resumed_;
  bool failing_ = false;         // pictures are being lost; told when it began
  bool directoryMade_ = false;   // the alarm directory exists
  bool paused_ = false;
  std::string pauseReason_;
};

}  // namespace korvan
