#pragma once
// The frame pipeline of one station: the capture and processing threads and the pictures they
// fill. The main window creates the threads once, begins and halts a run for every period of
// monitoring, reads the motion hold counter and takes the still picture through the operations
// here. Everything but the threads' own loops runs on the main window's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "archive/jpg_archive_settings.h"
#include "archive/pre_alarm_ring.h"
#include "detect/motion_detector.h"
#include "detect/week_schedule.h"
#include "image/frame_cache.h"
#include "image/still_picture.h"
#include "pipeline/capture_thread.h"
#include "pipeline/proc_thread.h"
#include "pipeline/video_picture.h"
#include "platform/clock.h"

namespace korvan {

class CCaptureDevice;
class CImageStamp;
class CLiveFrame;
class ICaptureUi;

// What one run of monitoring needs to know besides the device.
struct PipelineRun {
  bool showLive = false;      // feed the live view from the first frame
  bool keepPreAlarm = false;  // the JPEG archive is on and keeps the frames before an alarm
  bool recordVideo = false;   // a video log records: the video picture is fed
  JpgArchiveSettings archive;
};

// What the pipeline's threads tell the main window, called on those threads (the main window
// posts the news to its own thread): a picture came or frames began to flow, motion or
// detection changed, and the device's first failure in a loop was noted or a search found it
// (CCaptureThread::SetDeviceNotice). Any may be empty.
struct PipelineNotices {
  std::function<void()> picture;
  std::function<void()> state;
  std::function<void()> device;
};

class CFramePipeline {
 public:
  // `ui` is the parent of the device's dialogs and messages; `stamp` draws the timestamp and logo
  // into every encoded picture; `live` receives the live view's pictures (null: nothing is
  // displayed, and nothing is copied for display).
  CFramePipeline(ICaptureUi* ui, const CImageStamp& stamp, CLiveFrame* live,
                 const IClock& clock = SystemClock());
  // Ends the threads if they still run.
  ~CFramePipeline();
  CFramePipeline(const CFramePipeline&) = delete;
  CFramePipeline& operator=(const CFramePipeline&) = delete;

  // Before StartThreads.
  void SetNotices(PipelineNotices notices) { notices_ = std::move(notices); }
  // Creates both threads and loads the detection schedule from `scheduleFile`. Once.
  void StartThreads(const std::string& scheduleFile);
  // Halts a run, ends both threads and saves the detection schedule (not when its file was
  // refused at the start: a damaged file is kept for inspection rather than overwritten).
  void EndThreads();

  // Adopts the device's frame size: the capture size, and with it the still, video and
  // detection pictures unless they have that size already and `smallImage` is unchanged.
  void ApplyFrameSize(const CCaptureDevice& device, bool smallImage);
  // Starts the loops of a run on `device`; false when the threads are missing, a run is active
  // already, or there is no frame size to grab at (HasFrameSize). A device that reports no size
  // is asked for its format first.
  bool BeginPipeline(CCaptureDevice& device, const PipelineRun& run);
  // Looks for a device that cannot be used yet (not ready, or no frame size) on the capture
  // thread (CCaptureThread::Seek); once it is found (the device notice, Capture().DeviceFound),
  // ApplyFrameSize and BeginPipeline start the run. False when the threads are missing or a loop
  // is active.
  bool SeekDevice(CCaptureDevice& device);
  // Stops both loops (processing first) and tears the pre-alarm ring down.
  void HaltPipeline();
  // Waits until the capture thread reports frames (its third grab), a bounded time.
  bool WaitForFrames(std::chrono::milliseconds timeout);
  // Pictures the device delivered in the current or last run, counted once frames flow (0
  // before): the main window follows the source's pace by it.
  std::int64_t PicturesDelivered() const;
  // The last frame size adopted could be allocated: a run can grab and detect at it.
  bool HasFrameSize() const;
  // Shows or hides the live view's feed.
  void SetPreviewVisible(bool visible);

  // Writes the newest frame, stamped, as a JPEG file at `path` with `quality` (the frame cache's
  // encoding, shared with whoever else asks for that quality); false when there is no picture or
  // it could not be written completely.
  bool SaveStillImage(const std::string& path, int quality, std::string* error = nullptr);

  int FrameWidth() const { return frameWidth_; }
  int FrameHeight() const { return frameHeight_; }
  bool ThreadsStarted() const { return proc_ != nullptr; }
  // Valid between StartThreads and EndThreads.
  CProcThread& Proc() { return *proc_; }
  CCaptureThread& Capture() { return *capture_; }

  CStillPicture& Still() { return still_; }
  // The newest frame as BGR and JPEG for every consumer, made at most once per frame.
  CFrameCache& Frames() { return frames_; }
  CVideoPicture& Video() { return video_; }
  CPreAlarmRing& Ring() { return ring_; }
  CMotionDetector& Detector() { return detector_; }
  CWeekSchedule& DetectionSchedule() { return schedule_; }

 private:
  ICaptureUi* ui_;
  const IClock& clock_;  // times the pauses before a device is tried again
  const CImageStamp& stamp_;
  CLiveFrame* live_;
  CFrameCache frames_;
  CStillPicture still_;  // publishes its frames to frames_
  CVideoPicture video_;
  CPreAlarmRing ring_;
  CMotionDetector detector_;
  CWeekSchedule schedule_;
  ScheduleLoadResult scheduleLoad_ = ScheduleLoadResult::kNoFile;
  PipelineNotices notices_;
  std::unique_ptr<CProcThread> proc_;
  std::unique_ptr<CCaptureThread> capture_;
  int frameWidth_ = 320;
  int frameHeight_ = 240;
  std::optional<bool> smallImage_;  // the setting at the last size change
};

}  // namespace korvan
