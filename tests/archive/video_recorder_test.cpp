// The video log's recorder and the main window's part in it (timer 1001, alarm steps), driven
// by the manual clock; the writer thread is real and each tick waits for its write.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <mutex>

#include "archive/avi_reader.h"
#include "archive/avi_test_support.h"
#include "archive/video_log_driver.h"
#include "archive/video_recorder.h"
#include "common/temp_dir.h"
#include "platform/file_bytes.h"
#include "platform/manual_timer_host.h"

namespace korvan {
namespace {

using test::CTempDir;

// The frame size the driver starts with. CTestFrames paints this size until SetSize changes it.
constexpr int kWidth = 40;
constexpr int kHeight = 30;

// The video picture as the processing thread keeps it: a new picture for every frame asked.
class CTestFrames final : public IVideoFrameSource {
 public:
  // Returns false while unavailable, so the recorder gets no picture. Otherwise it paints the
  // picture numbered by the count served so far, so consecutive frames differ.
  bool CopyNewest(CFrameImage& copy) override {
    std::lock_guard lock(mutex_);
    if (!available_) return false;
    test::PaintFrame(copy, width_, height_, served_++);
    return true;
  }
  void SetAvailable(bool on) {
    std::lock_guard lock(mutex_);
    available_ = on;
  }
  void SetSize(int width, int height) {
    std::lock_guard lock(mutex_);
    width_ = width;
    height_ = height;
  }

 private:
  // Guards all fields, because CopyNewest is reached through the recorder, which has a writer
  // thread of its own, while the tests call the setters.
  std::mutex mutex_;
  bool available_ = true;
  int width_ = kWidth;
  int height_ = kHeight;
  int served_ = 0;
};

class VideoRecorderTest : public ::testing::Test {
 protected:
  // Ten-frame files at 100 ms, or 40 ms during an alarm, keep the recordings short. The driver is
  // enabled so RunStarts opens a file and starts the timer.
  VideoRecorderTest() {
    settings.path = dir.Path() + "/avi/";
    settings.maxVidFrames = 10;
    settings.normalRateMs = 100;
    settings.alarmRateMs = 40;
    recorder.SetSettings(settings);
    recorder.SetFrameSource(&frames);
    driver.SetEnabled(true);
  }
  // Stops the recorder's writer explicitly before any member is destroyed.
  ~VideoRecorderTest() override { recorder.StopWriter(); }

  // Moves time on by one period of the running timer and waits for the writer's frame.
  void Tick() {
    // The count is read before time moves, so the wait is for the frame this tick triggers and not
    // one already written. The ten-second limit turns a stuck writer into a failure.
    const std::uint64_t before = recorder.WritesDone();
    // Read anew each tick, because alarm steps switch the timer between the normal and the alarm
    // period.
    const auto period = timers.TimerInterval(kVideoLogTimerId);
    ASSERT_TRUE(period.has_value());
    timers.Advance(*period);
    ASSERT_TRUE(recorder.WaitForWrites(before + 1, std::chrono::seconds(10)));
  }

  // Reduces the index to (type, file number) pairs, the shape several tests compare.
  std::vector<std::pair<int, std::uint32_t>> TypesAndFiles() const {
    std::vector<std::pair<int, std::uint32_t>> out;
    const CVideoLogIndex index = recorder.Index();
    for (const AviIndexRecord& r : index.Records()) out.emplace_back(r.type, r.fileNumber);
    return out;
  }

  CTempDir dir;
  CManualTimerHost timers;
  CTestFrames frames;
  CAviRecorder recorder{timers.Clock()};
  CVideoLogDriver driver{timers, recorder};
  VideoLogSettings settings;
};

TEST_F(VideoRecorderTest, FilesHoldMaxVidFramesAndTheIndexTellsOpenAndClose) {
  driver.RunStarts(kWidth, kHeight);
  EXPECT_EQ(timers.TimerInterval(kVideoLogTimerId), 100u);
  // 25 frames at ten per file fill files 1 and 2 and leave five in file 3. That gives three open
  // and close pairs, the last close at frame 4.
  for (int i = 0; i < 25; ++i) Tick();
  driver.RunStops();
  EXPECT_FALSE(timers.HasTimer(kVideoLogTimerId));

  using P = std::pair<int, std::uint32_t>;
  EXPECT_EQ(TypesAndFiles(), (std::vector<P>{{1, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}, {2, 3}}));
  const CVideoLogIndex index = recorder.Index();
  const std::vector<AviIndexRecord>& records = index.Records();
  // Sequence numbers start at 1 and rise by one per record.
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].sequence, i + 1);
  EXPECT_EQ(records[1].frame, 9u);
  EXPECT_EQ(records[3].frame, 9u);
  EXPECT_EQ(records[5].frame, 4u);
  ASSERT_EQ(index.Files().size(), 3u);
  // firstFrame counts across files: files 1 and 2 hold ten each, so file 3 starts at 20.
  EXPECT_EQ(index.Files()[2].firstFrame, 20u);

  // The index on disk is the one in memory, and every file has what the index says.
  std::vector<AviIndexRecord> onDisk;
  ASSERT_TRUE(LoadIndexFile(recorder.IndexPath(), onDisk));
  EXPECT_EQ(onDisk, records);
  for (const AviFileEntry& file : index.Files()) {
    // Each file's frame count, as read by ProbeAvi, must match the index. probe.ran fails the test
    // if the probe itself could not run.
    const test::ProbeResult probe = test::ProbeAvi(recorder.FilePath(file.fileNumber));
    ASSERT_TRUE(probe.ran) << probe.output;
    EXPECT_EQ(probe.frames, static_cast<int>(file.frames)) << "file " << file.fileNumber;
  }
}

TEST_F(VideoRecorderTest, AnAlarmAddsABeginAndEndWithOneNumberAndRecordsFaster) {
  driver.RunStarts(kWidth, kHeight);
  Tick();
  // After one tick, frame 0 is the last one written, so the begin record carries frame 0. The
  // alarm's 40 ms period takes over the timer at once.
  driver.AlarmBegins();
  EXPECT_EQ(timers.TimerInterval(kVideoLogTimerId), 40u);
  // Fourteen frames during the alarm: the file turns over in the middle of it.
  for (int i = 0; i < 14; ++i) Tick();
  EXPECT_EQ(recorder.State(), kVideoLogAlarm);
  driver.AlarmEnds();
  EXPECT_EQ(timers.TimerInterval(kVideoLogTimerId), 100u);
  driver.AlarmBegins();
  driver.AlarmEnds();
  driver.RunStops();

  using P = std::pair<int, std::uint32_t>;
  EXPECT_EQ(TypesAndFiles(),
            (std::vector<P>{{1, 1}, {3, 1}, {2, 1}, {1, 2}, {4, 2}, {3, 2}, {4, 2}, {2, 2}}));
  const std::vector<AviIndexRecord> records = recorder.Index().Records();
  EXPECT_EQ(records[1].alarmNumber, 1u);
  EXPECT_EQ(records[1].frame, 0u);
  // Of the fourteen alarm ticks, nine finish file 1 at frame 9 and five go to file 2. The end is
  // therefore at frame 4 of file 2, under the same alarm number as the begin.
  EXPECT_EQ(records[4].alarmNumber, 1u);
  EXPECT_EQ(records[4].frame, 4u);
  // The second alarm begins and ends with no tick between, and both records carry number 2.
  EXPECT_EQ(records[5].alarmNumber, 2u);
  EXPECT_EQ(records[6].alarmNumber, 2u);
}

TEST_F(VideoRecorderTest, NumberingGoesOnAfterARestartAndPastFilesOnDisk) {
  driver.RunStarts(kWidth, kHeight);
  Tick();
  driver.AlarmBegins();
  driver.AlarmEnds();
  driver.RunStops();
  // A file that the index does not know is never overwritten.
  ASSERT_TRUE(test::WriteTextFile(settings.path + "kv_avi7.avi", "someone's file"));

  // A fresh recorder over the same directory continues from the saved index: the first run left
  // four records (open, begin, end, close), so the next sequence is 5.
  CAviRecorder restarted(timers.Clock());
  restarted.SetSettings(settings);
  restarted.SetFrameSource(&frames);
  ASSERT_TRUE(restarted.LoadIndex());
  EXPECT_EQ(restarted.Index().LastSequence(), 4u);
  ASSERT_TRUE(restarted.OpenNextFile(kWidth, kHeight));
  restarted.AlarmBegins();
  restarted.CloseFile();
  const std::vector<AviIndexRecord> records = restarted.Index().Records();
  ASSERT_EQ(records.size(), 7u);
  // File 7 exists on disk though the index knows only file 1, so the next file is 8 rather than 2.
  EXPECT_EQ(records[4].fileNumber, 8u);
  EXPECT_EQ(records[4].sequence, 5u);
  // Alarm numbering also continues past the first run's alarm 1.
  EXPECT_EQ(records[5].alarmNumber, 2u);
  EXPECT_EQ(test::ReadTextFile(settings.path + "kv_avi7.avi"), "someone's file");
}

TEST_F(VideoRecorderTest, OutsideTheScheduleTicksWriteNothingButAlarmsAreRecorded) {
  // An empty DayMinutes for every weekday leaves no recording time. Time is advanced directly
  // rather than through Tick, which would wait for a write that never comes.
  for (int day = 0; day < 7; ++day) recorder.Schedule().SetWeekday(day, DayMinutes{});
  driver.RunStarts(kWidth, kHeight);
  for (int i = 0; i < 5; ++i) timers.Advance(100);
  driver.AlarmBegins();
  timers.Advance(400);
  driver.AlarmEnds();
  driver.RunStops();
  EXPECT_EQ(recorder.WritesDone(), 0u);
  using P = std::pair<int, std::uint32_t>;
  // The file is still opened and closed and the alarm still logged, all in file 1, with no frame
  // written.
  EXPECT_EQ(TypesAndFiles(), (std::vector<P>{{1, 1}, {3, 1}, {4, 1}, {2, 1}}));
}

TEST_F(VideoRecorderTest, AlarmEndsWithoutABeginRecordsNothing) {
  ASSERT_TRUE(recorder.OpenNextFile(kWidth, kHeight));
  // With no alarm running, AlarmEnds adds nothing to the opening record.
  recorder.AlarmEnds();
  EXPECT_EQ(recorder.Index().Records().size(), 1u);
}

TEST_F(VideoRecorderTest, SwitchedOffTheVideoLogOpensNoFile) {
  driver.SetEnabled(false);
  driver.RunStarts(kWidth, kHeight);
  driver.AlarmBegins();
  EXPECT_FALSE(timers.HasTimer(kVideoLogTimerId));
  driver.RunStops();
  EXPECT_TRUE(recorder.Index().Records().empty());
  EXPECT_FALSE(std::filesystem::exists(settings.path + "kv_avi1.avi"));
}

TEST_F(VideoRecorderTest, EmptyStartsAgainAtFileOneWhileRecording) {
  driver.RunStarts(kWidth, kHeight);
  // Twelve ticks put ten frames in file 1 and two in file 2.
  for (int i = 0; i < 12; ++i) Tick();
  ASSERT_EQ(recorder.OpenFilePath(), settings.path + "kv_avi2.avi");
  // Emptying removes the files and the index records, then reopens file 1 at once, so recording
  // carries on.
  recorder.EmptyVideoLog();
  EXPECT_FALSE(std::filesystem::exists(settings.path + "kv_avi2.avi"));
  EXPECT_EQ(recorder.OpenFilePath(), settings.path + "kv_avi1.avi");
  Tick();
  driver.RunStops();
  const std::vector<AviIndexRecord> records = recorder.Index().Records();
  // Only the reopening and the close after the single tick remain, numbered from 1 again, with the
  // close at frame 0.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sequence, 1u);
  EXPECT_EQ(records[0].fileNumber, 1u);
  EXPECT_EQ(records[1].frame, 0u);
  CAviReader reader;
  ASSERT_TRUE(reader.Open(settings.path + "kv_avi1.avi"));
  EXPECT_EQ(reader.FrameCount(), 1u);
}

TEST_F(VideoRecorderTest, ANewFrameSizeBeginsANewFile) {
  driver.RunStarts(kWidth, kHeight);
  Tick();
  // The second frame is 32x24 against the 40x30 file 1 was opened with, so file 2 is opened for it
  // and holds that one frame.
  frames.SetSize(32, 24);
  Tick();
  driver.RunStops();
  CAviReader reader;
  ASSERT_TRUE(reader.Open(settings.path + "kv_avi2.avi"));
  EXPECT_EQ(reader.Width(), 32);
  EXPECT_EQ(reader.FrameCount(), 1u);
}

// Stations killed while recording: the index knows the files were opened. The next start closes
// each in the index with the frames it holds, in the background, while the new run already
// records: the "closed" records land where the files ended, before the new run's records.
TEST_F(VideoRecorderTest, FilesLeftOpenByKilledStationsAreClosedInTheIndexWhileTheNextRunRecords) {
  driver.RunStarts(kWidth, kHeight);
  for (int i = 0; i < 3; ++i) Tick();
  // Killed twice: file 1 (with an alarm begun in it) was never closed, nor was file 2.
  const std::string killed = dir.Path() + "/killed/";
  std::filesystem::create_directories(killed);
  // Both killed files are copies of file 1 after three ticks, so each holds three frames.
  std::filesystem::copy_file(settings.path + "kv_avi1.avi", killed + "kv_avi1.avi");
  std::filesystem::copy_file(settings.path + "kv_avi1.avi", killed + "kv_avi2.avi");
  driver.RunStops();
  // The index lists the openings and an alarm begin but no closed record, as a station killed
  // while recording leaves it. Sequences run 1 to 3.
  std::vector<AviIndexRecord> left(3);
  left[0].type = kAviFileOpened;
  left[0].fileNumber = 1;
  left[1].type = kAviAlarmBegan;
  left[1].fileNumber = 1;
  left[1].alarmNumber = 1;
  left[2].type = kAviFileOpened;
  left[2].fileNumber = 2;
  for (std::size_t i = 0; i < left.size(); ++i) left[i].sequence = static_cast<std::uint32_t>(i + 1);
  ASSERT_TRUE(SaveIndexFile(killed + kAviIndexFileName, left));

  VideoLogSettings other = settings;
  other.path = killed;
  CAviRecorder restarted(timers.Clock());
  restarted.SetSettings(other);
  ASSERT_TRUE(restarted.LoadIndex());
  ASSERT_TRUE(restarted.OpenNextFile(kWidth, kHeight));
  // Called before the index is read, so the closed records written in the background are in place
  // for the checks.
  restarted.FinishIndexRepair();

  using P = std::pair<int, std::uint32_t>;
  std::vector<P> seen;
  const CVideoLogIndex index = restarted.Index();
  for (std::size_t i = 0; i < index.Records().size(); ++i) {
    const AviIndexRecord& record = index.Records()[i];
    seen.emplace_back(record.type, record.fileNumber);
    EXPECT_EQ(record.sequence, i + 1);
  }
  // Closed records for files 1 and 2 are inserted where those files ended, ahead of file 3's
  // opening, and all sequences run from 1 without gaps. The alarm begun in file 1 gets no end
  // record.
  EXPECT_EQ(seen, (std::vector<P>{{1, 1}, {3, 1}, {2, 1}, {1, 2}, {2, 2}, {1, 3}}));
  ASSERT_NE(index.FindFile(1), nullptr);
  EXPECT_EQ(index.FindFile(1)->frames, 3u);
  ASSERT_NE(index.FindFile(2), nullptr);
  EXPECT_EQ(index.FindFile(2)->frames, 3u);
  // File 2 starts after file 1's three frames, so its firstFrame is 3.
  EXPECT_EQ(index.FindFile(2)->firstFrame, 3u);
  // The repaired index is on disk, so a third start finds nothing left open.
  std::vector<AviIndexRecord> stored;
  ASSERT_TRUE(LoadIndexFile(killed + kAviIndexFileName, stored));
  EXPECT_EQ(stored, index.Records());
}

TEST(VideoLogIndexTest, RecordsAreThirtySixLittleEndianBytesAndAShortTailIsIgnored) {
  AviIndexRecord record;
  record.sequence = 0x01020304;
  record.type = kAviAlarmBegan;
  record.fileNumber = 7;
  record.time = {2026, 12, 1, 14, 18, 30, 5, 999};
  record.frame = 0x0A0B0C0D;
  record.alarmNumber = 3;
  const auto bytes = EncodeIndexRecord(record);
  const std::uint8_t expected[36] = {4, 3, 2, 1, 3, 0, 0, 0, 7, 0, 0, 0, 0xEA, 7, 12, 0, 1, 0, 14,
                                     0, 18, 0, 30, 0, 5, 0, 0xE7, 3, 0x0D, 0x0C, 0x0B, 0x0A, 3, 0, 0, 0};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));

  std::vector<std::uint8_t> file(bytes.begin(), bytes.end());
  file.insert(file.end(), bytes.begin(), bytes.end());
  file.insert(file.end(), {1, 2, 3});
  // Two 36-byte records and a 3-byte tail make 75 bytes. ParseIndex returns just the two whole
  // records.
  ASSERT_EQ(file.size(), 75u);
  const std::vector<AviIndexRecord> records = ParseIndex(file);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], record);
}

TEST(VideoLogIndexTest, AClosedRecordOfAnotherFileThanTheOpenedOneAddsNoFile) {
  CVideoLogIndex index;
  AviIndexRecord opened{0, kAviFileOpened, 0, 1, {}, 0, 0};
  AviIndexRecord closedOther{0, kAviFileClosed, 0, 2, {}, 5, 0};
  AviIndexRecord closed{0, kAviFileClosed, 0, 1, {}, 5, 0};
  index.Append(opened);
  // The close names file 2 while file 1 is open, so no file entry is made. The matching close of
  // file 1 at frame 5 adds one holding frames 0 to 5, six in all.
  index.Append(closedOther);
  EXPECT_TRUE(index.Files().empty());
  index.Append(closed);
  ASSERT_EQ(index.Files().size(), 1u);
  EXPECT_EQ(index.TotalFrames(), 6u);
  // All three appends count toward LastSequence, including the one that added no file.
  EXPECT_EQ(index.LastSequence(), 3u);
}

TEST(VideoCodecFileTest, TheOptionsRecordRoundTripsAndOnlyAnExactLengthIsValid) {
  CTempDir dir;
  const std::string path = dir.File("codec.sav");
  CompressOptions options = MakeCompressOptions(AviCompression::kUncompressed, 5000);
  options.format = {1, 2, 3};
  // A 3-byte format block and a 1-byte parameter block follow a 44-byte header, giving 48 bytes in
  // the file.
  options.parameters = {9};
  ASSERT_TRUE(SaveCodecFile(path, options));
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadFileBytes(path, bytes, 1000));
  ASSERT_EQ(bytes.size(), 44u + 3 + 1);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("vidsDIB ", 8));
  CompressOptions read;
  ASSERT_EQ(LoadCodecFile(path, read), CodecFileResult::kLoaded);
  EXPECT_EQ(read, options);
  EXPECT_EQ(WriterOptionsFor(read).compression, AviCompression::kUncompressed);

  bytes.push_back(0);  // one byte more than the blocks say
  ASSERT_TRUE(WriteFileReplacing(path, bytes));
  EXPECT_EQ(LoadCodecFile(path, read), CodecFileResult::kInvalid);
  bytes.pop_back();
  bytes[4] = 'X';  // a compressor this station does not have
  ASSERT_TRUE(WriteFileReplacing(path, bytes));
  EXPECT_EQ(LoadCodecFile(path, read), CodecFileResult::kInvalid);
  // A missing file gives kMissing. Like the invalid loads before it, this leaves read as the last
  // successful load set it.
  EXPECT_EQ(LoadCodecFile(dir.File("none.sav"), read), CodecFileResult::kMissing);
  EXPECT_EQ(read, options);
}

}  // namespace
}  // namespace korvan

namespace korvan {
namespace {

// A file size limit of the process stands in for a full disk: writes past it fail with EFBIG.
class CFileSizeLimit {
 public:
  // Lowers only the soft limit, saving the old limit and SIGXFSZ handler. With the signal ignored,
  // a write past the limit fails with an error instead of ending the process.
  explicit CFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit and the handler, so the following tests write without a limit.
  ~CFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(VideoRecorderTest, AFullDiskStopsRecordingCleanlyAndItResumesWhenThereIsRoom) {
  std::vector<std::string> lines;
  CAviRecorder full(timers.Clock(), [&lines](const std::string& line) { lines.push_back(line); });
  VideoLogSettings uncompressed = settings;
  full.SetSettings(uncompressed);
  full.SetCompressor(MakeCompressOptions(AviCompression::kUncompressed));
  full.SetFrameSource(&frames);
  // Uncompressed 40x30 frames at 3 bytes per pixel have 120-byte rows, 3600 bytes of pixels, plus
  // 8 bytes per frame.
  constexpr std::uint64_t kFrameBytes = 8 + 120 * kHeight;  // 40 pixels make 120-byte rows
  ASSERT_TRUE(full.OpenNextFile(kWidth, kHeight));
  full.AlarmBegins();
  {
    // The limit fits the file's first 224 bytes and three frames with 20 bytes to spare, so the
    // fourth frame's write fails. The fifth comes during the pause that follows.
    CFileSizeLimit limit(224 + 3 * kFrameBytes + 20);
    for (int i = 0; i < 5; ++i) full.WriteFrame();
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("kv_avi1.avi"), std::string::npos) << lines[0];
  // The failed file is closed and kept, and all three frames that fit are readable up to the last.
  EXPECT_EQ(full.OpenFilePath(), "");
  CAviReader reader;
  ASSERT_TRUE(reader.Open(settings.path + "kv_avi1.avi"));
  EXPECT_EQ(reader.FrameCount(), 3u);
  CFrameImage frame;
  EXPECT_TRUE(reader.ReadFrame(2, frame));

  // Room again: the next frame after the pause opens file 2, still within the alarm.
  timers.Advance(kVideoLogRetryMs - 1);
  // Before kVideoLogRetryMs has passed since the failure WriteFrame opens nothing. At exactly the
  // retry time it opens file 2.
  full.WriteFrame();
  EXPECT_EQ(full.OpenFilePath(), "");
  timers.Advance(1);
  full.WriteFrame();
  EXPECT_EQ(full.OpenFilePath(), settings.path + "kv_avi2.avi");
  EXPECT_EQ(full.State(), kVideoLogAlarm);
  // One more line is logged when recording resumes.
  ASSERT_EQ(lines.size(), 2u);
  full.AlarmEnds();
  full.CloseFile();
  using P = std::pair<int, std::uint32_t>;
  std::vector<P> records;
  const CVideoLogIndex index = full.Index();
  for (const AviIndexRecord& r : index.Records()) records.emplace_back(r.type, r.fileNumber);
  // The alarm begun in file 1 ends in file 2, and the file cut short by the limit still gets its
  // closed record.
  EXPECT_EQ(records, (std::vector<P>{{1, 1}, {3, 1}, {2, 1}, {1, 2}, {4, 2}, {2, 2}}));
}

TEST_F(VideoRecorderTest, AFileThatGetsNoFrameOnAFullDiskIsNotLeftBehind) {
  std::vector<std::string> lines;
  CAviRecorder full(timers.Clock(), [&lines](const std::string& line) { lines.push_back(line); });
  full.SetSettings(settings);
  full.SetFrameSource(&frames);
  ASSERT_TRUE(full.OpenNextFile(kWidth, kHeight));
  {
    // A 300-byte limit leaves no room for the first frame, so the write fails and the file that
    // got no frame is removed.
    CFileSizeLimit limit(300);
    full.WriteFrame();
  }
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(settings.path + "kv_avi1.avi"));
}

}  // namespace
}  // namespace korvan
