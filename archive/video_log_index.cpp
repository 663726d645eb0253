/*
 * Encodes and decodes the 36-byte index records and keeps the derived file list and counters up to
 * date. Load and Append both pass each record through Account, so a freshly loaded index and one
 * built by appends end up in the same state. LoadIndexFile and SaveIndexFile move the raw records
 * to and from disk.
 */
#include "archive/video_log_index.h"

#include "detect/little_endian.h"
#include "platform/file_bytes.h"

namespace korvan {
namespace {

// 16-bit little-endian helpers for the type, the reserved field and the time fields.
void PutU16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetU16(const std::uint8_t* in) { return static_cast<std::uint16_t>(in[0] | (in[1] << 8)); }

// An index of a million files and alarms is far beyond any real one; larger is damage.
constexpr std::int64_t kMaxIndexBytes = std::int64_t{64} * 1024 * 1024;

}  // namespace

AviIndexTime ToIndexTime(const LocalDateTime& time) {
  // Each field is narrowed to 16 bits without a range check.
  const auto u16 = [](int value) { return static_cast<std::uint16_t>(value); };
  return {u16(time.date.year), u16(time.date.month), u16(time.weekday), u16(time.date.day),
          u16(time.hour),      u16(time.minute),     u16(time.second),  u16(time.millisecond)};
}

std::array<std::uint8_t, kAviIndexRecordBytes> EncodeIndexRecord(const AviIndexRecord& record) {
  std::array<std::uint8_t, kAviIndexRecordBytes> bytes{};
  le::PutU32(bytes.data(), record.sequence);
  PutU16(bytes.data() + 4, record.type);
  PutU16(bytes.data() + 6, record.reserved);
  le::PutU32(bytes.data() + 8, record.fileNumber);
  const AviIndexTime& t = record.time;
  const std::uint16_t fields[8] = {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.millisecond};
  // The eight time fields fill offsets 12 to 27, two bytes each, in the order the header lists.
  for (int i = 0; i < 8; ++i) PutU16(bytes.data() + 12 + 2 * i, fields[i]);
  le::PutU32(bytes.data() + 28, record.frame);
  le::PutU32(bytes.data() + 32, record.alarmNumber);
  return bytes;
}

AviIndexRecord DecodeIndexRecord(const std::uint8_t* bytes) {
  AviIndexRecord record;
  record.sequence = le::GetU32(bytes);
  record.type = GetU16(bytes + 4);
  record.reserved = GetU16(bytes + 6);
  record.fileNumber = le::GetU32(bytes + 8);
  AviIndexTime& t = record.time;
  std::uint16_t* fields[8] = {&t.year, &t.month, &t.dayOfWeek, &t.day, &t.hour, &t.minute, &t.second, &t.millisecond};
  for (int i = 0; i < 8; ++i) *fields[i] = GetU16(bytes + 12 + 2 * i);
  record.frame = le::GetU32(bytes + 28);
  record.alarmNumber = le::GetU32(bytes + 32);
  return record;
}

std::vector<AviIndexRecord> ParseIndex(std::span<const std::uint8_t> bytes) {
  std::vector<AviIndexRecord> records;
  records.reserve(bytes.size() / kAviIndexRecordBytes);
  // Only whole records are read: 80 bytes give two records, and the last 8 bytes are ignored.
  for (std::size_t at = 0; at + kAviIndexRecordBytes <= bytes.size(); at += kAviIndexRecordBytes) {
    records.push_back(DecodeIndexRecord(bytes.data() + at));
  }
  return records;
}

void CVideoLogIndex::Clear() { Load({}); }

void CVideoLogIndex::Load(std::vector<AviIndexRecord> records) {
  records_ = std::move(records);
  files_.clear();
  // Every counter is reset, so a reload never mixes with the earlier state.
  lastSequence_ = lastFile_ = lastAlarm_ = 0;
  totalFrames_ = 0;
  haveOpen_ = false;
  for (const AviIndexRecord& record : records_) Account(record);
  // The next sequence continues from the last record as it lies in the file, not from the largest
  // sequence.
  if (!records_.empty()) lastSequence_ = records_.back().sequence;
}

void CVideoLogIndex::Account(const AviIndexRecord& record) {
  switch (record.type) {
    case kAviFileOpened:
      // A newer opened record replaces an unmatched earlier one, and that earlier file then never
      // gets an entry.
      haveOpen_ = true;
      openFile_ = record.fileNumber;
      openTime_ = record.time;
      lastFile_ = record.fileNumber;
      break;
    case kAviFileClosed:
      // A closed record counts only when it matches the most recent opened record.
      if (haveOpen_ && record.fileNumber == openFile_) {
        // The record's frame is the index of the last frame, so frame 249 means 250 frames.
        // firstFrame takes the total before this file is added.
        const std::uint32_t frames = record.frame + 1;
        files_.push_back({record.fileNumber, openTime_, record.time, totalFrames_, frames});
        totalFrames_ += frames;
      }
      break;
    case kAviAlarmBegan:
      // The last alarm number comes only from alarm-began records.
      lastAlarm_ = record.alarmNumber;
      break;
    default:
      break;
  }
}

const AviIndexRecord& CVideoLogIndex::Append(AviIndexRecord record) {
  // Any sequence the caller set is overwritten.
  record.sequence = ++lastSequence_;
  records_.push_back(record);
  Account(record);
  // The returned reference lasts only until the next Append, which may reallocate the vector.
  return records_.back();
}

const AviFileEntry* CVideoLogIndex::FindFile(std::uint32_t fileNumber) const {
  // Linear search; the first entry with this number wins.
  for (const AviFileEntry& entry : files_) {
    if (entry.fileNumber == fileNumber) return &entry;
  }
  return nullptr;
}

bool LoadIndexFile(const std::string& path, std::vector<AviIndexRecord>& records, std::string* error) {
  records.clear();
  std::vector<std::uint8_t> bytes;
  switch (ReadFileLimited(path, bytes, kMaxIndexBytes, error)) {
    // A missing index is success with no records, which is how a new log starts at file 1 and
    // sequence 1.
    case FileReadResult::kMissing: return true;
    // Records were cleared above, so a refused read leaves them empty.
    case FileReadResult::kRefused: return false;
    case FileReadResult::kRead: break;
  }
  records = ParseIndex(bytes);
  return true;
}

bool SaveIndexFile(const std::string& path, const std::vector<AviIndexRecord>& records, std::string* error) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kAviIndexRecordBytes);
  for (const AviIndexRecord& record : records) {
    const auto encoded = EncodeIndexRecord(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  return WriteFileReplacing(path, bytes, error);
}

}  // namespace korvan
