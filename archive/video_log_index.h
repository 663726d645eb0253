#pragma once
// The index of the video log, "kv_avi.bin" beside the AVI files: one 36-byte record for every
// file opened and closed and every alarm begun and ended, so that files are numbered across
// restarts and the player can give each frame its real time. Records are little-endian, written
// field by field, with no header; a trailing part shorter than a record is ignored.
//
//   offset 0  sequence (4)     1, 2, 3, ... continued across restarts
//          4  type (2)         1 file opened, 2 file closed, 3 alarm began, 4 alarm ended
//          6  reserved (2)
//          8  file number (4)
//         12  local time (16)  year, month, day of week, day, hour, minute, second, millisecond
//         28  frame (4)        index in the file of the last frame written before the event
//         32  alarm number (4) types 3 and 4; 0 otherwise
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace korvan {

inline constexpr std::size_t kAviIndexRecordBytes = 36;
inline constexpr const char* kAviIndexFileName = "kv_avi.bin";
inline constexpr const char* kAviFilePrefix = "kv_avi";

enum AviIndexType : std::uint16_t {
  kAviFileOpened = 1,
  kAviFileClosed = 2,
  kAviAlarmBegan = 3,
  kAviAlarmEnded = 4,
};

struct AviIndexTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t millisecond = 0;

  friend bool operator==(const AviIndexTime&, const AviIndexTime&) = default;
};

AviIndexTime ToIndexTime(const LocalDateTime& time);

struct AviIndexRecord {
  std::uint32_t sequence = 0;
  std::uint16_t type = 0;
  std::uint16_t reserved = 0;
  std::uint32_t fileNumber = 0;
  AviIndexTime time;
  std::uint32_t frame = 0;
  std::uint32_t alarmNumber = 0;

  friend bool operator==(const AviIndexRecord&, const AviIndexRecord&) = default;
};

std::array<std::uint8_t, kAviIndexRecordBytes> EncodeIndexRecord(const AviIndexRecord& record);
AviIndexRecord DecodeIndexRecord(const std::uint8_t* bytes);
// Every whole record of `bytes`, in order.
std::vector<AviIndexRecord> ParseIndex(std::span<const std::uint8_t> bytes);

// One closed AVI file as the index knows it.
struct AviFileEntry {
  std::uint32_t fileNumber = 0;
  AviIndexTime start;          // of its "opened" record
  AviIndexTime end;            // of its "closed" record
  std::uint64_t firstFrame = 0;  // frames of all files before it
  std::uint32_t frames = 0;      // frames it holds, by its "closed" record
};

// The records of the index with the files and counters drawn from them.
class CVideoLogIndex {
 public:
  // Replaces everything by `records`, as read from the index file.
  void Load(std::vector<AviIndexRecord> records);
  void Clear();
  // Gives `record` the next sequence number and appends it; a "closed" record also adds the
  // file's entry. Returns the record as stored.
  const AviIndexRecord& Append(AviIndexRecord record);

  const std::vector<AviIndexRecord>& Records() const { return records_; }
  const std::vector<AviFileEntry>& Files() const { return files_; }
  // The closed file `fileNumber`, or null.
  const AviFileEntry* FindFile(std::uint32_t fileNumber) const;
  std::uint32_t LastSequence() const { return lastSequence_; }
  std::uint32_t LastFileNumber() const { return lastFile_; }
  std::uint32_t LastAlarmNumber() const { return lastAlarm_; }
  std::uint64_t TotalFrames() const { return totalFrames_; }

 private:
  void Account(const AviIndexRecord& record);

  std::vector<AviIndexRecord> records_;
  std::vector<AviFileEntry> files_;
  std::uint32_t lastSequence_ = 0;
  std::uint32_t lastFile_ = 0;
  std::uint32_t lastAlarm_ = 0;
  std::uint64_t totalFrames_ = 0;
  // The most recent "opened" record, which a "closed" record of the same file completes.
  bool haveOpen_ = false;
  std::uint32_t openFile_ = 0;
  AviIndexTime openTime_;
};

// Reads the index file: true with no records when there is none; false (and no records) when
// it cannot be read.
bool LoadIndexFile(const std::string& path, std::vector<AviIndexRecord>& records, std::string* error = nullptr);
// Writes every record through a temporary file renamed over `path`: a failed write leaves the
// old index as it was.
bool SaveIndexFile(const std::string& path, const std::vector<AviIndexRecord>& records,
                   std::string* error = nullptr);

}  // namespace korvan
