#pragma once
// The player of the video log without its window: the list of index records (newest at the
// top), the file and frame being shown, and the position and time texts. The time of a frame is
// the time of the selected record plus the frames since it times the recording interval: the
// alarm rate while the nearest alarm record at or before the selection is an alarm's begin,
// the normal rate otherwise (a file plays at a fixed rate whatever the recording's pace).
#include <cstdint>
#include <optional>
#include <string>

#include "archive/avi_reader.h"
#include "archive/video_log_index.h"
#include "archive/video_log_settings.h"
#include "image/frame_image.h"

namespace korvan {

class CVideoLogPlayer {
 public:
  // `settings` gives the directory and the two intervals.
  CVideoLogPlayer(CVideoLogIndex index, VideoLogSettings settings);

  int LineCount() const { return static_cast<int>(index_.Records().size()); }
  // The text of list line `line` (0 at the top, the newest record).
  std::string LineText(int line) const;
  // The list line selected, -1 for none.
  int SelectedLine() const { return selected_; }

  // Selects `line`: opens the closed file of its record and goes to the record's frame. False
  // (nothing changes) when the record's file is not a closed file of the log or the frame lies
  // beyond the file's end.
  bool Select(int line, std::string* error = nullptr);
  // Reads the current frame into `image`, moving on to the next file at the end of one. False
  // when there is nothing more to show or the frame cannot be read.
  bool ShowCurrent(std::string* error = nullptr);
  // One tick of play: the next frame, then the selection follows the recording.
  bool PlayStep(std::string* error = nullptr);

  const CFrameImage& Picture() const { return picture_; }
  // "kv_avi<file>.avi/<frame>".
  std::string PositionText() const;
  // "YYYY/MM/DD, hh:mm:ss" of the current frame; "" without a selection.
  std::string TimeText() const;
  // The current frame among all frames of all closed files, and their number.
  std::uint64_t Progress() const;
  std::uint64_t ProgressRange() const { return index_.TotalFrames(); }
  std::uint32_t CurrentFile() const { return file_ != nullptr ? file_->fileNumber : 0; }
  std::uint32_t CurrentFrame() const { return frame_; }

 private:
  int RecordOfLine(int line) const { return LineCount() - 1 - line; }
  bool OpenFile(const AviFileEntry& file, std::string* error);
  std::uint32_t IntervalMs() const;
  void FollowRecording();

  CVideoLogIndex index_;
  VideoLogSettings settings_;
  int selected_ = -1;
  const AviFileEntry* file_ = nullptr;
  std::uint32_t openNumber_ = 0;
  std::uint32_t frame_ = 0;
  CAviReader reader_;
  CFrameImage picture_;
};

// `time` moved on by `ms` (which may be negative), as the index would record that moment.
AviIndexTime AddMilliseconds(const AviIndexTime& time, std::int64_t ms);

}  // namespace korvan
