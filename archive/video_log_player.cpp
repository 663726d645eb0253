/*
 * Plays back the video log from its index. Select maps a list line to its record, opens that
 * record's closed file and shows its frame. PlayStep steps frame by frame, rolling into the next
 * closed file, and FollowRecording moves the selected line on as later records are reached.
 * TimeText works out the wall-clock time from the selected record's time plus the frames since it,
 * multiplied by the interval in force.
 */
#include "archive/video_log_player.h"

#include <chrono>
#include <cstdio>

#include "support/messages.h"

namespace korvan {
namespace {

const char* TypeName(std::uint16_t type) {
  switch (type) {
    case kAviFileOpened: return "File opened";
    case kAviFileClosed: return "File closed";
    case kAviAlarmBegan: return "Alarm began";
    case kAviAlarmEnded: return "Alarm ended";
    default: return "Unknown record";
  }
}

}  // namespace

AviIndexTime AddMilliseconds(const AviIndexTime& time, std::int64_t ms) {
  using namespace std::chrono;
  // The date fields are not range-checked before conversion.
  const sys_days day = year_month_day{year{time.year}, month{time.month}, std::chrono::day{time.day}};
  const sys_time<milliseconds> at = day + hours{time.hour} + minutes{time.minute} + seconds{time.second} +
                                    milliseconds{time.millisecond} + milliseconds{ms};
  // Flooring to days handles negative offsets: 00:00:00.200 minus 500 ms gives the previous day at
  // 23:59:59.700.
  const sys_days newDay = floor<days>(at);
  const year_month_day date{newDay};
  const hh_mm_ss clock{at - newDay};
  const auto u16 = [](auto value) { return static_cast<std::uint16_t>(value); };
  return {u16(static_cast<int>(date.year())),
          u16(static_cast<unsigned>(date.month())),
          u16(weekday{newDay}.c_encoding()),
          u16(static_cast<unsigned>(date.day())),
          u16(clock.hours().count()),
          u16(clock.minutes().count()),
          u16(clock.seconds().count()),
          u16(clock.subseconds().count())};
}

CVideoLogPlayer::CVideoLogPlayer(CVideoLogIndex index, VideoLogSettings settings)
    : index_(std::move(index)), settings_(std::move(settings)) {}

std::string CVideoLogPlayer::LineText(int line) const {
  const int at = RecordOfLine(line);
  // A line outside the records gives empty text.
  if (at < 0 || at >= LineCount()) return {};
  const AviIndexRecord& r = index_.Records()[static_cast<std::size_t>(at)];
  char text[160];
  std::snprintf(text, sizeof text, "%u  %04u/%02u/%02u %02u:%02u:%02u  %s%u.avi/%u", r.sequence, r.time.year,
                r.time.month, r.time.day, r.time.hour, r.time.minute, r.time.second, kAviFilePrefix, r.fileNumber,
                r.frame);
  std::string result = std::string(text) + "  " + Translate(TypeName(r.type));
  if (r.type == kAviAlarmBegan || r.type == kAviAlarmEnded) result += " " + std::to_string(r.alarmNumber);
  return result;
}

bool CVideoLogPlayer::OpenFile(const AviFileEntry& file, std::string* error) {
  // The open reader is reused while the same file stays open.
  if (openNumber_ == file.fileNumber && reader_.IsOpen()) return true;
  reader_.Close();
  // The number is cleared before Open, so a failed open never leaves a stale file number.
  openNumber_ = 0;
  // File 12 opens the log path followed by "kv_avi12.avi".
  const std::string path = settings_.path + kAviFilePrefix + std::to_string(file.fileNumber) + ".avi";
  if (!reader_.Open(path, error)) return false;
  openNumber_ = file.fileNumber;
  return true;
}

bool CVideoLogPlayer::Select(int line, std::string* error) {
  const int at = RecordOfLine(line);
  if (at < 0 || at >= LineCount()) return false;
  const AviIndexRecord& record = index_.Records()[static_cast<std::size_t>(at)];
  const AviFileEntry* file = index_.FindFile(record.fileNumber);
  // Only closed files are in Files(), so a record of a file that never closed cannot be played.
  if (file == nullptr) {
    if (error != nullptr) *error = Translate("The file of this record is not in the video log.");
    return false;
  }
  if (!OpenFile(*file, error)) return false;
  // A frame past the end leaves the selection and position as they were.
  if (record.frame >= reader_.FrameCount()) {
    if (error != nullptr) *error = Translate("The frame of this record is beyond the end of its file.");
    return false;
  }
  // The selection changes only after every check has passed.
  selected_ = line;
  file_ = file;
  frame_ = record.frame;
  return ShowCurrent(error);
}

bool CVideoLogPlayer::ShowCurrent(std::string* error) {
  if (file_ == nullptr) return false;
  if (!OpenFile(*file_, error)) return false;
  if (frame_ >= reader_.FrameCount()) {
    // On to frame 0 of the next closed file.
    const std::vector<AviFileEntry>& files = index_.Files();
    const AviFileEntry* next = nullptr;
    // The next file is found by comparing addresses within index_.Files(); the loop stops one
    // short, so the last file has no next.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
      if (&files[i] == file_) next = &files[i + 1];
    }
    // At the end of the log the reader is closed, so the next OpenFile opens afresh.
    if (next == nullptr || !OpenFile(*next, error)) {
      reader_.Close();
      openNumber_ = 0;
      return false;
    }
    file_ = next;
    frame_ = 0;
    // An empty next file stops playback.
    if (reader_.FrameCount() == 0) return false;
  }
  return reader_.ReadFrame(frame_, picture_, error);
}

bool CVideoLogPlayer::PlayStep(std::string* error) {
  if (file_ == nullptr) return false;
  // The frame is advanced first; ShowCurrent rolls it into the next file when it passes the end.
  ++frame_;
  if (!ShowCurrent(error)) return false;
  FollowRecording();
  return true;
}

void CVideoLogPlayer::FollowRecording() {
  const std::vector<AviIndexRecord>& records = index_.Records();
  while (selected_ > 0) {
    const auto at = static_cast<std::size_t>(RecordOfLine(selected_));
    const AviIndexRecord& current = records[at];
    const AviIndexRecord& next = records[at + 1];
    // The selection moves on while the following record is either the position just reached or
    // shares its file and frame with the current one.
    const bool reached = next.fileNumber == CurrentFile() && next.frame == frame_;
    const bool same = next.fileNumber == current.fileNumber && next.frame == current.frame;
    if (!reached && !same) break;
    --selected_;
  }
}

std::uint32_t CVideoLogPlayer::IntervalMs() const {
  const std::vector<AviIndexRecord>& records = index_.Records();
  // Walks back to the nearest alarm record: a began record selects the alarm rate, and an ended
  // record or none selects the normal rate.
  for (int at = RecordOfLine(selected_); at >= 0; --at) {
    const std::uint16_t type = records[static_cast<std::size_t>(at)].type;
    if (type == kAviAlarmBegan) return settings_.alarmRateMs;
    if (type == kAviAlarmEnded) break;
  }
  return settings_.normalRateMs;
}

std::string CVideoLogPlayer::PositionText() const {
  if (file_ == nullptr) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%s%u.avi/%u", kAviFilePrefix, file_->fileNumber, frame_);
  return text;
}

std::string CVideoLogPlayer::TimeText() const {
  if (selected_ < 0 || file_ == nullptr) return {};
  const AviIndexRecord& record = index_.Records()[static_cast<std::size_t>(RecordOfLine(selected_))];
  // A signed difference: with record frame 10, current frame 25 and a 200 ms alarm rate, the time
  // is the record's time plus 3000 ms.
  const std::int64_t frames = static_cast<std::int64_t>(frame_) - static_cast<std::int64_t>(record.frame);
  const AviIndexTime t = AddMilliseconds(record.time, frames * IntervalMs());
  char text[64];
  std::snprintf(text, sizeof text, "%04u/%02u/%02u, %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

// The position across all closed files: firstFrame 500 plus frame 20 gives 520.
std::uint64_t CVideoLogPlayer::Progress() const { return file_ != nullptr ? file_->firstFrame + frame_ : 0; }

}  // namespace korvan
