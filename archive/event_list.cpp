/*
 * Stores the ten newest alarm events as fixed 192-byte records and checks each record on reading.
 * WriteEventRecord and ReadEventRecord map one record to its bytes at the offsets below. Bytes and
 * FromBytes repeat them for the whole list. CEventList keeps the ten slots newest first. AddEvent
 * shifts them down, fills slot 0 from the clock and the next id, and saves at once through a
 * replacing write.
 */
#include "archive/event_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "detect/little_endian.h"
#include "platform/file_bytes.h"
#include "support/camera_suffix.h"

namespace korvan {
namespace {

// Field offsets: start 0, stamp 30, name 60, image 160, then the three int32s at 180, 184 and 188,
// ending at 192.
constexpr std::size_t kStartAt = 0;
constexpr std::size_t kStampAt = kStartAt + EventRecord::kStartBytes;
constexpr std::size_t kNameAt = kStampAt + EventRecord::kStampBytes;
constexpr std::size_t kImageAt = kNameAt + EventRecord::kNameBytes;
constexpr std::size_t kImageXAt = kImageAt + EventRecord::kImageBytes;
constexpr std::size_t kImageYAt = kImageXAt + 4;
constexpr std::size_t kIdAt = kImageYAt + 4;
static_assert(kIdAt + 4 == kEventRecordBytes);

constexpr const char* kPicturePrefix = "event_";
constexpr const char* kPictureSuffix = ".jpg";

template <std::size_t N>
void PutText(std::uint8_t* out, const std::array<char, N>& field) {
  // Copies the whole field, padding included, so the stored bytes match the array exactly.
  std::memcpy(out, field.data(), N);
}

// Copies a stored text; false when it has no NUL within its field or holds a byte that has no
// place in a line of a page's script.
template <std::size_t N>
bool GetText(const std::uint8_t* in, std::array<char, N>& field) {
  std::memcpy(field.data(), in, N);
  const auto end = std::find(field.begin(), field.end(), '\0');
  if (end == field.end()) return false;
  return std::none_of(field.begin(), end, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The allowed text ends at the first NUL; control bytes, DEL, '"' and '\\' make the record
    // unusable.
    return byte < 0x20 || byte == 0x7F || c == '"' || c == '\\';
  });
}

// "event_" + letters, digits and '_' + ".jpg": a picture in the web root and nothing else.
bool PlainPictureName(const std::string& name) {
  const std::size_t prefix = std::strlen(kPicturePrefix);
  const std::size_t suffix = std::strlen(kPictureSuffix);
  // A name must hold at least one character between "event_" and ".jpg": "event_.jpg" is rejected
  // and "event_12.jpg" is accepted.
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPicturePrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kPictureSuffix) != 0) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix),
                     name.end() - static_cast<std::ptrdiff_t>(suffix), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              c == '_';
                     });
}

// Cut to the field, NUL-terminated and NUL-padded.
template <std::size_t N>
void SetText(std::array<char, N>& field, std::string_view text) {
  field.fill('\0');
  // At most N-1 bytes are copied, so the last byte stays NUL. For example, a 25-character text in
  // the 20-byte image field keeps its first 19.
  std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

}  // namespace

void WriteEventRecord(const EventRecord& record, std::span<std::uint8_t, kEventRecordBytes> bytes) {
  std::uint8_t* out = bytes.data();
  PutText(out + kStartAt, record.start);
  PutText(out + kStampAt, record.stamp);
  PutText(out + kNameAt, record.name);
  PutText(out + kImageAt, record.image);
  le::PutI32(out + kImageXAt, record.imageX);
  le::PutI32(out + kImageYAt, record.imageY);
  le::PutI32(out + kIdAt, record.id);
}

bool ReadEventRecord(std::span<const std::uint8_t, kEventRecordBytes> bytes, EventRecord& record) {
  const std::uint8_t* in = bytes.data();
  // Fields are read into a fresh record, so a rejected slot never leaves part of its data in
  // `record`.
  EventRecord read;
  read.imageX = le::GetI32(in + kImageXAt);
  read.imageY = le::GetI32(in + kImageYAt);
  read.id = le::GetI32(in + kIdAt);
  const bool usable = read.id > 0 && read.imageX >= 0 && read.imageY >= 0 && GetText(in + kStartAt, read.start) &&
                      GetText(in + kStampAt, read.stamp) && GetText(in + kNameAt, read.name) &&
                      GetText(in + kImageAt, read.image) && PlainPictureName(read.Image());
  record = usable ? read : EventRecord{};
  return usable;
}

std::string EventListPath(const std::string& webRoot, int cameraIndex) {
  return webRoot + ResolveCameraSuffix("eventlist#_CAM.bin", cameraIndex);
}

std::string EventPictureName(int id, int cameraIndex) {
  return ResolveCameraSuffix("event_" + std::to_string(id) + "#_CAM.jpg", cameraIndex);
}

std::string SecondEventPictureName(int id, int cameraIndex) {
  return ResolveCameraSuffix("event_" + std::to_string(id) + "_2#_CAM.jpg", cameraIndex);
}

std::int32_t MaxEventId(int cameraIndex) {
  // The name without the id's digits, and the digits left for the id.
  const std::size_t fixed = EventPictureName(0, cameraIndex).size() - 1;
  // The cap of 9 digits keeps 10^digits - 1 within int32. For example, a fixed part of 14 leaves
  // 20-1-14 = 5 digits, giving a maximum of 99999.
  const std::size_t digits = std::min<std::size_t>(EventRecord::kImageBytes - 1 - fixed, 9);
  std::int32_t max = 1;
  for (std::size_t i = 0; i < digits; ++i) max *= 10;
  return max - 1;
}

CEventList::CEventList(std::string webRoot, int cameraIndex)
    : webRoot_(std::move(webRoot)), cameraIndex_(cameraIndex), path_(EventListPath(webRoot_, cameraIndex)) {}

std::vector<std::string> CEventList::PicturePaths() const {
  std::vector<std::string> paths;
  for (const EventRecord& record : records_) {
    // Stops at the first empty slot; any events after a gap are not listed.
    if (record.Empty()) break;
    paths.push_back(webRoot_ + record.Image());
  }
  return paths;
}

std::string CEventList::NewestPicturePath() const {
  return records_[0].Empty() ? std::string() : webRoot_ + records_[0].Image();
}

void CEventList::Load() {
  Clear();
  std::vector<std::uint8_t> data;
  // On a failed read the list stays cleared; FromBytes then rejects any size other than 1920.
  if (!ReadFileBytes(path_, data, kEventListBytes)) return;
  FromBytes(data);
}

bool CEventList::Save() const {
  const auto bytes = Bytes();
  return WriteFileReplacing(path_, bytes);
}

void CEventList::Clear() { records_.fill(EventRecord{}); }

std::array<std::uint8_t, kEventListBytes> CEventList::Bytes() const {
  std::array<std::uint8_t, kEventListBytes> bytes{};
  for (std::size_t i = 0; i < kEventListLength; ++i) {
    WriteEventRecord(records_[i], std::span<std::uint8_t, kEventRecordBytes>(bytes.data() + i * kEventRecordBytes,
                                                                             kEventRecordBytes));
  }
  return bytes;
}

void CEventList::FromBytes(std::span<const std::uint8_t> bytes) {
  Clear();
  if (bytes.size() != kEventListBytes) return;
  for (std::size_t i = 0; i < kEventListLength; ++i) {
    // The result is ignored. An unusable slot becomes empty while later slots are still read, so
    // gaps can appear between events.
    ReadEventRecord(bytes.subspan(i * kEventRecordBytes).first<kEventRecordBytes>(), records_[i]);
  }
}

int CEventList::AddEvent(int width, int height, const LocalDateTime& now) {
  // Moves slots 0..8 to 1..9; the old slot 9 is overwritten and dropped.
  std::move_backward(records_.begin(), records_.end() - 1, records_.end());
  EventRecord& record = records_[0];
  record = EventRecord{};
  char text[EventRecord::kNameBytes];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d<BR>%02d:%02d:%02d", now.date.year, now.date.month,
                now.date.day, now.hour, now.minute, now.second);
  SetText(record.start, text);
  // Every text is built in one 100-byte buffer; SetText then cuts it to its own field, e.g. the
  // 30-byte start and stamp.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d  %02d:%02d:%02d", now.date.day, now.date.month,
                now.date.year, now.hour, now.minute, now.second);
  SetText(record.stamp, text);
  const std::int32_t previous = records_[1].id;
  // After id 41 comes 42. An empty newest slot (id 0) gives 1, and reaching MaxEventId wraps back
  // to 1.
  record.id = previous > 0 && previous < MaxEventId(cameraIndex_) ? previous + 1 : 1;
  SetText(record.image, EventPictureName(record.id, cameraIndex_));
  record.imageX = width;
  record.imageY = height;
  std::snprintf(text, sizeof text, "Event ID: %d<BR>File name: %s<BR>File res.: %dx%d", record.id,
                record.Image().c_str(), width, height);
  SetText(record.name, text);
  // The save result is ignored; the list in memory and the returned id hold even if writing fails.
  Save();
  return record.id;
}

}  // namespace korvan
