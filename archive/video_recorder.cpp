#include "archive/video_recorder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "archive/avi_reader.h"
#include "support/messages.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCannotWriteMessage = "The video log cannot write";
constexpr const char* kStoppedMessage = "Recording pauses until there is room again.";
constexpr const char* kResumedMessage = "The video log records again.";

// The number of a "kv_avi<n>.avi" name, 0 for any other name.
std::uint32_t FileNumberOf(const std::string& name) {
  const std::string prefix = kAviFilePrefix;
  const std::string suffix = ".avi";
  if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return 0;
  }
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size() - suffix.size();
  std::uint32_t number = 0;
  const auto [end, ec] = std::from_chars(first, last, number);
  return ec == std::errc() && end == last ? number : 0;
}

// The names in `dir` that the video log's files take, with their numbers; with `regularOnly`
// only plain files (never a link, never a directory), the ones the log may delete.
std::vector<std::pair<std::uint32_t, fs::path>> LogFilesIn(const std::string& dir, bool regularOnly) {
  std::vector<std::pair<std::uint32_t, fs::path>> files;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::uint32_t number = FileNumberOf(it->path().filename().string());
    std::error_code typeError;
    if (number != 0 && (!regularOnly || it->symlink_status(typeError).type() == fs::file_type::regular)) {
      files.emplace_back(number, it->path());
    }
  }
  return files;
}

}  // namespace

CAviRecorder::CAviRecorder(const IClock& clock, std::function<void(const std::string&)> logLine)
    : clock_(clock), logLine_(std::move(logLine)), schedule_(clock) {
  compressor_ = MakeCompressOptions(AviCompression::kMotionJpeg);
}

CAviRecorder::~CAviRecorder() {
  FinishIndexRepair();
  StopWriter();
  CloseFile();
}

CodecFileResult CAviRecorder::LoadLog() {
  VideoLogSettings settings;
  LoadVideoLogSettings(settings);
  SetSettings(settings);
  CompressOptions options;
  std::string error;
  const CodecFileResult codec = LoadCodecFile(CodecFilePath(), options, &error);
  if (codec == CodecFileResult::kLoaded) SetCompressor(options);
  schedule_.Load(ScheduleFilePath(kRecordingScheduleFile));
  LoadIndex();
  return codec;
}

void CAviRecorder::SetSettings(const VideoLogSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
  ClampFields(VideoLogSettingsFields(), settings_);
  if (!settings_.path.empty() && settings_.path.back() != '/') settings_.path += '/';
}

VideoLogSettings CAviRecorder::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void CAviRecorder::SetCompressor(const CompressOptions& options) {
  std::lock_guard lock(mutex_);
  compressor_ = options;
}

CompressOptions CAviRecorder::Compressor() const {
  std::lock_guard lock(mutex_);
  return compressor_;
}

void CAviRecorder::SetMaxFileBytes(std::uint64_t bytes) {
  std::lock_guard lock(mutex_);
  maxFileBytes_ = std::min(bytes, kMaxAviFileBytes);
}

void CAviRecorder::SetFrameSource(IVideoFrameSource* source) {
  std::lock_guard lock(mutex_);
  source_ = source;
}

std::string CAviRecorder::Directory() const {
  std::lock_guard lock(mutex_);
  return settings_.path;
}

std::string CAviRecorder::IndexPath() const { return Directory() + kAviIndexFileName; }

std::string CAviRecorder::FilePath(std::uint32_t fileNumber) const {
  return Directory() + kAviFilePrefix + std::to_string(fileNumber) + ".avi";
}

bool CAviRecorder::LoadIndex() {
  FinishIndexRepair();
  std::vector<AviIndexRecord> records;
  const std::string path = IndexPath();
  std::string error;
  const bool read = LoadIndexFile(path, records, &error);
  if (!read && logLine_) logLine_(error);
  std::lock_guard lock(mutex_);
  std::vector<LeftOpen> leftOpen = FilesLeftOpen(records);
  index_.Load(std::move(records));
  const std::uint64_t generation = ++indexGeneration_;
  if (!leftOpen.empty()) {
    repairThread_ = std::thread([this, files = std::move(leftOpen), directory = settings_.path, generation]() mutable {
      RepairIndex(std::move(files), std::move(directory), generation);
    });
  }
  return read;
}

void CAviRecorder::FinishIndexRepair() {
  if (repairThread_.joinable()) repairThread_.join();
}

std::vector<CAviRecorder::LeftOpen> CAviRecorder::FilesLeftOpen(const std::vector<AviIndexRecord>& records) {
  std::vector<LeftOpen> files;
  bool open = false;
  std::uint32_t openFile = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const AviIndexRecord& record = records[i];
    if (record.type == kAviFileOpened) {
      // Opened again before closed: the station was killed and the file was left open.
      if (open) files.push_back({i, openFile});
      open = true;
      openFile = record.fileNumber;
    } else if (record.type == kAviFileClosed && open && record.fileNumber == openFile) {
      open = false;
    }
  }
  if (open) files.push_back({records.size(), openFile});
  return files;
}

void CAviRecorder::RepairIndex(std::vector<LeftOpen> files, std::string directory, std::uint64_t generation) {
  // The files are read without the lock: recording goes on meanwhile.
  std::vector<AviIndexRecord> closedRecords;
  for (const LeftOpen& file : files) {
    const std::string path = directory + kAviFilePrefix + std::to_string(file.fileNumber) + ".avi";
    CAviReader reader;
    const std::uint32_t frames = reader.Open(path) ? reader.FrameCount() : 0;
    AviIndexRecord closed;
    closed.type = kAviFileClosed;
    closed.fileNumber = file.fileNumber;
    std::error_code ec;
    const auto written = fs::last_write_time(path, ec);
    closed.time = ToIndexTime(
        ec ? clock_.LocalNow()
           : clock_.ToLocal(std::chrono::time_point_cast<WallTime::duration>(std::chrono::file_clock::to_sys(written))));
    closed.frame = frames > 0 ? frames - 1 : 0;
    closedRecords.push_back(closed);
  }
  std::lock_guard lock(mutex_);
  if (generation != indexGeneration_) return;
  // Records appended since the load come after every place found then, so the places still
  // hold; the last is filled first so that the earlier ones do not move.
  std::vector<AviIndexRecord> records = index_.Records();
  for (std::size_t i = files.size(); i-- > 0;) {
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(files[i].at), closedRecords[i]);
  }
  for (std::size_t i = files.front().at; i < records.size(); ++i) {
    records[i].sequence = i == 0 ? 1 : records[i - 1].sequence + 1;
  }
  index_.Load(std::move(records));
  SaveIndexFile(directory + kAviIndexFileName, index_.Records());
}

bool CAviRecorder::SaveIndex() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  fs::create_directories(settings_.path, ec);
  return SaveIndexFile(settings_.path + kAviIndexFileName, index_.Records());
}

void CAviRecorder::AppendLocked(AviIndexType type, std::uint32_t frame, std::uint32_t alarmNumber) {
  AviIndexRecord record;
  record.type = type;
  record.fileNumber = openNumber_;
  record.time = ToIndexTime(clock_.LocalNow());
  record.frame = frame;
  record.alarmNumber = alarmNumber;
  index_.Append(record);
}

std::uint32_t CAviRecorder::NextFileNumberLocked() const {
  // Past the index and past every file on disk: a file the index lost (an index that could not
  // be written, or one deleted by hand) is never overwritten.
  std::uint32_t last = index_.LastFileNumber();
  for (const auto& [number, path] : LogFilesIn(settings_.path, false)) last = std::max(last, number);
  return last + 1;
}

bool CAviRecorder::OpenNextFile(int width, int height) {
  std::lock_guard lock(mutex_);
  failed_ = false;
  std::string error;
  if (OpenNextFileLocked(width, height, &error)) return true;
  if (logLine_) logLine_(Translate(kCannotWriteMessage) + " " + error);
  return false;
}

bool CAviRecorder::OpenNextFileLocked(int width, int height, std::string* error) {
  CloseFileLocked();
  lastWidth_ = width;
  lastHeight_ = height;
  std::error_code ec;
  fs::create_directories(settings_.path, ec);
  const std::uint32_t number = NextFileNumberLocked();
  AviWriterOptions options = WriterOptionsFor(compressor_);
  options.maxBytes = maxFileBytes_;
  const std::string path = settings_.path + kAviFilePrefix + std::to_string(number) + ".avi";
  if (!writer_.Create(path, width, height, options, error)) return false;
  openNumber_ = number;
  AppendLocked(kAviFileOpened, 0, 0);
  // Saved now as well, so that a file left by a killed station is known to the index.
  SaveIndexFile(settings_.path + kAviIndexFileName, index_.Records());
  state_ = kVideoLogRecording;
  return true;
}

void CAviRecorder::CloseFile() {
  std::lock_guard lock(mutex_);
  CloseFileLocked();
}

void CAviRecorder::CloseFileLocked(bool reportFailure) {
  if (!writer_.IsOpen()) {
    state_ = kVideoLogIdle;
    return;
  }
  const std::uint32_t frames = writer_.Frames();
  AppendLocked(kAviFileClosed, frames > 0 ? frames - 1 : 0, 0);
  std::string error;
  if (!writer_.Close(&error) && reportFailure && logLine_) logLine_(Translate(kCannotWriteMessage) + " " + error);
  SaveIndexFile(settings_.path + kAviIndexFileName, index_.Records());
  state_ = kVideoLogIdle;
}

void CAviRecorder::AlarmBegins() {
  std::lock_guard lock(mutex_);
  if (state_ == kVideoLogAlarm) return;
  if (!writer_.IsOpen()) {
    // A recorder paused by a full disk stays paused (and keeps trying) when this fails too.
    if (!OpenNextFileLocked(lastWidth_, lastHeight_)) return;
    failed_ = false;
  }
  const std::uint32_t frames = writer_.Frames();
  AppendLocked(kAviAlarmBegan, frames > 0 ? frames - 1 : 0, index_.LastAlarmNumber() + 1);
  state_ = kVideoLogAlarm;
}

void CAviRecorder::AlarmEnds() {
  std::lock_guard lock(mutex_);
  // A recorder that stopped on a failure during the alarm still ends it in the index.
  const bool inAlarm = state_ == kVideoLogAlarm || (failed_ && resumeState_ == kVideoLogAlarm);
  if (!inAlarm) return;
  const std::uint32_t frames = writer_.IsOpen() ? writer_.Frames() : 0;
  AppendLocked(kAviAlarmEnded, frames > 0 ? frames - 1 : 0, index_.LastAlarmNumber());
  if (failed_) {
    resumeState_ = kVideoLogRecording;
  } else {
    state_ = kVideoLogRecording;
  }
}

void CAviRecorder::StopOnFailureLocked(const std::string& reason) {
  if (logLine_) logLine_(Translate(kCannotWriteMessage) + " " + writer_.Path() + ": " + reason + ". " +
                         Translate(kStoppedMessage));
  resumeState_ = state_;
  const bool empty = writer_.Frames() == 0;
  const std::string path = writer_.Path();
  // The disk that failed the frame fails the file's index as well: one line says it all. The
  // file stays readable without its index.
  CloseFileLocked(false);
  // A file that never got a frame is no recording; it is not left behind.
  if (empty) {
    std::error_code ec;
    fs::remove(path, ec);
  }
  failed_ = true;
  failedAtMs_ = clock_.MonotonicMs();
}

void CAviRecorder::WriteFrame() {
  std::lock_guard lock(mutex_);
  if (failed_) {
    if (clock_.MonotonicMs() - failedAtMs_ < kVideoLogRetryMs) return;
    const int resume = resumeState_;
    if (!OpenNextFileLocked(lastWidth_, lastHeight_)) {
      failedAtMs_ = clock_.MonotonicMs();
      return;
    }
    failed_ = false;
    state_ = resume;
    if (logLine_) logLine_(Translate(kResumedMessage));
  }
  if (!writer_.IsOpen()) return;
  // Rotation keeps the state: an alarm goes on in the next file and its end is recorded there.
  const auto rotate = [this](int width, int height) {
    const int keep = state_;
    std::string error;
    if (!OpenNextFileLocked(width, height, &error)) {
      // The full file is closed already; only the next one is missing.
      if (logLine_) logLine_(Translate(kCannotWriteMessage) + " " + error + ". " + Translate(kStoppedMessage));
      failed_ = true;
      resumeState_ = keep;
      failedAtMs_ = clock_.MonotonicMs();
      return false;
    }
    state_ = keep;
    return true;
  };
  if (writer_.Frames() >= settings_.maxVidFrames && !rotate(lastWidth_, lastHeight_)) return;
  if (source_ == nullptr || !source_->CopyNewest(frame_)) return;
  if ((frame_.Width() != writer_.Width() || frame_.Height() != writer_.Height()) &&
      !rotate(frame_.Width(), frame_.Height())) {
    return;
  }
  std::string error;
  AviWriteResult result = writer_.Write(frame_.View(), &error);
  if (result == AviWriteResult::kFull) {
    if (!rotate(lastWidth_, lastHeight_)) return;
    result = writer_.Write(frame_.View(), &error);
  }
  if (result != AviWriteResult::kWritten) StopOnFailureLocked(error);
}

void CAviRecorder::EmptyVideoLog() {
  std::lock_guard lock(mutex_);
  const int wasState = failed_ ? resumeState_ : state_;
  writer_.Close();
  std::error_code ec;
  for (const auto& [number, path] : LogFilesIn(settings_.path, true)) fs::remove(path, ec);
  fs::remove(settings_.path + kAviIndexFileName, ec);
  index_.Clear();
  ++indexGeneration_;  // a repair under way belongs to the index just deleted
  openNumber_ = 0;
  failed_ = false;
  state_ = kVideoLogIdle;
  // A recording goes on in a new first file; an alarm in it starts as alarm 1.
  if (wasState != kVideoLogIdle && OpenNextFileLocked(lastWidth_, lastHeight_) && wasState == kVideoLogAlarm) {
    AppendLocked(kAviAlarmBegan, 0, 1);
    state_ = kVideoLogAlarm;
  }
}

void CAviRecorder::StartWriter() {
  if (writer_thread_.joinable()) return;
  stop_.store(false);
  frameEvent_.Reset();
  writer_thread_ = std::thread([this] { WriterLoop(); });
}

void CAviRecorder::SignalFrame() { frameEvent_.Set(); }

void CAviRecorder::StopWriter() {
  if (!writer_thread_.joinable()) return;
  stop_.store(true);
  frameEvent_.Wake();
  writer_thread_.join();
}

void CAviRecorder::WriterLoop() {
  while (!stop_.load()) {
    if (!frameEvent_.WaitFor(std::chrono::milliseconds(50), [this] { return stop_.load(); })) continue;
    if (stop_.load()) break;
    WriteFrame();
    // Signals that came while the frame was written are merged into it.
    frameEvent_.Reset();
    {
      std::lock_guard lock(writesMutex_);
      ++writesDone_;
    }
    writesChanged_.notify_all();
  }
}

bool CAviRecorder::WaitForWrites(std::uint64_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(writesMutex_);
  return writesChanged_.wait_for(lock, timeout, [&] { return writesDone_ >= count; });
}

std::uint64_t CAviRecorder::WritesDone() const {
  std::lock_guard lock(writesMutex_);
  return writesDone_;
}

int CAviRecorder::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::string CAviRecorder::OpenFilePath() const {
  std::lock_guard lock(mutex_);
  return writer_.IsOpen() ? writer_.Path() : std::string();
}

CVideoLogIndex CAviRecorder::Index() const {
  std::lock_guard lock(mutex_);
  return index_;
}

}  // namespace korvan
