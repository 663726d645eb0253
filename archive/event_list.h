#pragma once
// The ten newest alarm events: when each began, its picture and the picture's size. The list
// feeds the events page, the web status reply and the alarm upload, and survives restarts in
// one headerless file of ten 192-byte records in the web root, "eventlist_CAM<n>.bin".
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace korvan {

// One event as stored: little-endian numbers, NUL-terminated and NUL-padded texts.
struct EventRecord {
  static constexpr std::size_t kStartBytes = 30;
  static constexpr std::size_t kStampBytes = 30;
  static constexpr std::size_t kNameBytes = 100;
  static constexpr std::size_t kImageBytes = 20;

  std::array<char, kStartBytes> start{};  // "YYYY/MM/DD<BR>hh:mm:ss" for the web page
  std::array<char, kStampBytes> stamp{};  // "DD/MM/YYYY  hh:mm:ss"
  std::array<char, kNameBytes> name{};    // "Event ID: %d<BR>File name: %s<BR>File res.: %dx%d"
  std::array<char, kImageBytes> image{};  // "event_<id>_CAM<n>.jpg", no directory
  std::int32_t imageX = 0;                // picture width in pixels
  std::int32_t imageY = 0;                // picture height in pixels
  std::int32_t id = 0;                    // 0 or less: an empty slot

  bool Empty() const { return id <= 0; }
  // The text fields up to their NUL.
  std::string Start() const { return Text(start); }
  std::string Stamp() const { return Text(stamp); }
  std::string Name() const { return Text(name); }
  std::string Image() const { return Text(image); }

  bool operator==(const EventRecord&) const = default;

 private:
  template <std::size_t N>
  static std::string Text(const std::array<char, N>& field) {
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field.data(), length);
  }
};

inline constexpr std::size_t kEventRecordBytes = 192;
inline constexpr std::size_t kEventListLength = 10;
inline constexpr std::size_t kEventListBytes = kEventRecordBytes * kEventListLength;
static_assert(EventRecord::kStartBytes + EventRecord::kStampBytes + EventRecord::kNameBytes +
                  EventRecord::kImageBytes + 3 * sizeof(std::int32_t) ==
              kEventRecordBytes);

// Writes `record` into its 192 bytes, field by field.
void WriteEventRecord(const EventRecord& record, std::span<std::uint8_t, kEventRecordBytes> bytes);
// Reads a record; false, with `record` an empty slot (all zero), for a slot that is empty or does
// not hold a usable event: a text that does not end within its field or holds a control
// character, a quote or a backslash (the texts go into a page's script), an `image` that is not
// a plain "event_<letters, digits, _>.jpg" name, a negative picture size, an id of 0 or less.
bool ReadEventRecord(std::span<const std::uint8_t, kEventRecordBytes> bytes, EventRecord& record);

// "eventlist_CAM<n>.bin" in `webRoot` (ending in '/').
std::string EventListPath(const std::string& webRoot, int cameraIndex);
// "event_<id>_CAM<n>.jpg" and the second picture of the event, "event_<id>_2_CAM<n>.jpg".
std::string EventPictureName(int id, int cameraIndex);
std::string SecondEventPictureName(int id, int cameraIndex);
// The largest id whose picture name still fits the record's `image` field with its NUL.
std::int32_t MaxEventId(int cameraIndex);

class CEventList {
 public:
  // The list of camera `cameraIndex`, kept in `webRoot` (ending in '/').
  CEventList(std::string webRoot, int cameraIndex);

  const std::string& Path() const { return path_; }
  const std::string& WebRoot() const { return webRoot_; }
  // Index 0 is the newest event.
  const EventRecord& operator[](std::size_t index) const { return records_[index]; }
  const std::array<EventRecord, kEventListLength>& Records() const { return records_; }
  // The newest record, or nullptr while the list is empty.
  const EventRecord* Newest() const { return records_[0].Empty() ? nullptr : &records_[0]; }

  // The web-root paths of the event pictures, newest first, up to the first empty slot.
  std::vector<std::string> PicturePaths() const;
  // The web-root path of the newest event's picture; "" while the list is empty.
  std::string NewestPicturePath() const;

  // Reads the file: exactly 1920 bytes are taken record by record (an unusable record becomes an
  // empty slot); a missing, unreadable or otherwise sized file leaves the list empty.
  void Load();
  // Replaces the file through a temporary name: a failed write leaves the old file whole.
  bool Save() const;
  // Empties the list in memory (the file stays until the next save).
  void Clear();

  // A new event at index 0 at the local time `now` for a picture of `width` x `height`; the
  // oldest record drops out. The id follows the newest one's and wraps to 1 past MaxEventId.
  // The list is saved. Returns the new id.
  int AddEvent(int width, int height, const LocalDateTime& now);

  // The whole list as stored.
  std::array<std::uint8_t, kEventListBytes> Bytes() const;
  // Takes the records of a stored list; a wrong size leaves the list empty.
  void FromBytes(std::span<const std::uint8_t> bytes);

 private:
  std::string webRoot_;
  int cameraIndex_;
  std::string path_;
  std::array<EventRecord, kEventListLength> records_{};
};

}  // namespace korvan
