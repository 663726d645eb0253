#pragma once
// The video log's recorder (CAviRecorder): a chain of AVI files "kv_avi<n>.avi" and their index
// "kv_avi.bin" in one directory, fed from the video picture by a writer thread of its own. The
// main window's thread calls the state operations (OpenNextFile, AlarmBegins, AlarmEnds,
// CloseFile) and signals frames from its recording timer; the writer thread writes one frame per
// signal. One lock guards every piece of the recorder's state between the two threads.
//
// States: 0 no file open, 1 recording outside an alarm, 2 recording an alarm. A file holds at
// most "MaxVidFrames" frames and stays below 1 GiB; a full file is closed and the next one
// opened, in the state the recorder was in. When a file cannot be written (a full disk) the
// file is closed readable, the recorder says so once and tries again on later frames.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "archive/avi_writer.h"
#include "archive/video_codec_file.h"
#include "archive/video_log_index.h"
#include "archive/video_log_settings.h"
#include "detect/week_schedule.h"
#include "image/frame_image.h"
#include "platform/clock.h"
#include "platform/manual_event.h"

namespace korvan {

// Where the recorder takes its frames: the video picture of the frame pipeline.
class IVideoFrameSource {
 public:
  virtual ~IVideoFrameSource() = default;
  // Copies the newest picture into `copy` (held under the picture's own lock) when one has
  // arrived; false when there is none yet.
  virtual bool CopyNewest(CFrameImage& copy) = 0;
};

enum VideoLogState : int { kVideoLogIdle = 0, kVideoLogRecording = 1, kVideoLogAlarm = 2 };

// How long a recorder that could not write waits before it tries a new file.
inline constexpr std::int64_t kVideoLogRetryMs = 10000;

class CAviRecorder {
 public:
  // Lines for the station's log (a write failure, recording again) go to `logLine`.
  explicit CAviRecorder(const IClock& clock = SystemClock(),
                        std::function<void(const std::string&)> logLine = {});
  // Stops the writer thread and closes the open file.
  ~CAviRecorder();
  CAviRecorder(const CAviRecorder&) = delete;
  CAviRecorder& operator=(const CAviRecorder&) = delete;

  // At start-up: the settings, the compressor file, the recording schedule and the index.
  // Returns the compressor file's state, so that the caller can offer the choice when it is
  // missing or invalid (the default, Motion-JPEG, is in force meanwhile).
  CodecFileResult LoadLog();
  // The settings and compressor in force (tests and dialogs set them without the store).
  void SetSettings(const VideoLogSettings& settings);
  VideoLogSettings Settings() const;
  void SetCompressor(const CompressOptions& options);
  CompressOptions Compressor() const;
  CWeekSchedule& Schedule() { return schedule_; }
  // Reads the index of the settings' directory; a missing one starts afresh. Files that a killed
  // station left open are closed in the index in the background (their frames must be counted,
  // which takes a walk through each file), so a start never waits for them; until then the
  // player does not list them.
  bool LoadIndex();
  // Waits until the files left open are closed in the index (tests, and before a new load).
  void FinishIndexRepair();
  // Rewrites the index of the settings' directory.
  bool SaveIndex();
  // A file size limit below 1 GiB (tests).
  void SetMaxFileBytes(std::uint64_t bytes);

  void SetFrameSource(IVideoFrameSource* source);

  // Closes any open file and opens the next one at the video picture's size (`width` x
  // `height`); false when it cannot be created.
  bool OpenNextFile(int width, int height);
  void CloseFile();
  void AlarmBegins();
  void AlarmEnds();
  // One frame from the frame source into the open file (the writer thread's work).
  void WriteFrame();
  // Deletes every AVI file of the log (the open one too, which is closed first) and the index,
  // and starts numbering at 1 again. A file was being recorded: the next one opens at once.
  void EmptyVideoLog();

  // The writer thread: started with a run, asked for one frame per signal, stopped at its end.
  void StartWriter();
  void SignalFrame();
  void StopWriter();
  // Waits (bounded) until `count` frame writes have been done since the start (tests and the
  // command line's benchmark; never the station's own threads).
  bool WaitForWrites(std::uint64_t count, std::chrono::milliseconds timeout);
  std::uint64_t WritesDone() const;

  int State() const;
  // The file being written, "" when none: a space guard must leave it alone.
  std::string OpenFilePath() const;
  // The directory of the AVI files and the index, ending in '/'.
  std::string Directory() const;
  std::string IndexPath() const;
  std::string FilePath(std::uint32_t fileNumber) const;
  // A copy of the index as it stands.
  CVideoLogIndex Index() const;

 private:
  // Opens the next file; on failure `error` (when given) names the file and the reason.
  bool OpenNextFileLocked(int width, int height, std::string* error = nullptr);
  void CloseFileLocked(bool reportFailure = true);
  void AppendLocked(AviIndexType type, std::uint32_t frame, std::uint32_t alarmNumber);
  void StopOnFailureLocked(const std::string& reason);
  // A file the index says was opened and never closed: its "closed" record goes before record
  // `at` (the next file's "opened" record, or the end).
  struct LeftOpen {
    std::size_t at = 0;
    std::uint32_t fileNumber = 0;
  };
  static std::vector<LeftOpen> FilesLeftOpen(const std::vector<AviIndexRecord>& records);
  // The background work of LoadIndex: counts the frames of the files left open and puts their
  // "closed" records into the index, unless the index was loaded again or emptied meanwhile.
  void RepairIndex(std::vector<LeftOpen> files, std::string directory, std::uint64_t generation);
  std::uint32_t NextFileNumberLocked() const;
  void WriterLoop();

  const IClock& clock_;
  std::function<void(const std::string&)> logLine_;
  CWeekSchedule schedule_;

  mutable std::mutex mutex_;
  VideoLogSettings settings_;
  CompressOptions compressor_;
  std::uint64_t maxFileBytes_ = kMaxAviFileBytes;
  CVideoLogIndex index_;
  std::uint64_t indexGeneration_ = 0;  // counts loads and emptyings of the index
  CAviWriter writer_;
  std::uint32_t openNumber_ = 0;
  int state_ = kVideoLogIdle;
  IVideoFrameSource* source_ = nullptr;
  CFrameImage frame_;
  // A write failed: frames are dropped until a new file can be had (tried every
  // kVideoLogRetryMs), then recording goes on in `resumeState_`.
  bool failed_ = false;
  int resumeState_ = kVideoLogIdle;
  std::int64_t failedAtMs_ = 0;
  int lastWidth_ = 0;
  int lastHeight_ = 0;

  std::thread repairThread_;

  CManualEvent frameEvent_;
  std::atomic<bool> stop_{false};
  std::thread writer_thread_;
  mutable std::mutex writesMutex_;
  std::condition_variable writesChanged_;
  std::uint64_t writesDone_ = 0;
};

}  // namespace korvan
