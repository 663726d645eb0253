/*
 * Checks the event list's on-disk form: kEventListBytes bytes that hold ten records of 192 bytes,
 * newest first. Each record has three text fields, a picture name and three little-endian 32-bit
 * numbers at fixed offsets. AddEvent assigns the next id, puts the record in front and saves the
 * file. Load and FromBytes read it back, rejecting a file of the wrong length as a whole and
 * turning any damaged record into an empty one. Ids restart at 1 before the picture name would
 * stop fitting its field.
 */
#include "archive/event_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/temp_dir.h"
#include "platform/file_bytes.h"
#include "support/camera_suffix.h"

namespace korvan {
namespace {

constexpr int kCamera = 2;

// MakeLocalDateTime takes no seconds, so they are set afterwards.
LocalDateTime At(int year, int month, int day, int hour, int minute, int second) {
  LocalDateTime time = MakeLocalDateTime({year, month, day}, hour, minute);
  time.second = second;
  return time;
}

// Reads a little-endian 32-bit value. The top byte is widened to unsigned before the shift by 24,
// so a byte of 0x80 or more does not shift into int's sign bit.
std::int32_t Le32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// strnlen stops at the first zero or at the field's size, so a field filled to its end without a
// zero is read without running into the next field.
std::string TextAt(const std::array<std::uint8_t, kEventListBytes>& bytes, std::size_t at, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(bytes.data() + at);
  return std::string(text, strnlen(text, size));
}

class EventListTest : public ::testing::Test {
 protected:
  std::string WebRoot() const { return dir_.Path() + "/"; }
  bool WriteList(const std::vector<std::uint8_t>& bytes) const {
    // Writes raw bytes where the list for kCamera lives, so a test can hand Load a file of its own
    // making.
    return WriteFileReplacing(EventListPath(WebRoot(), kCamera), bytes);
  }

  test::CTempDir dir_;
};

TEST_F(EventListTest, NewEventIsStoredFieldByFieldAtTheFront) {
  CEventList list(WebRoot(), kCamera);
  // The file name carries the camera suffix: camera 2 gives eventlist_CAM2.bin.
  EXPECT_EQ(list.Path(), WebRoot() + "eventlist_CAM2.bin");
  ASSERT_EQ(list.AddEvent(320, 240, At(2026, 3, 7, 9, 5, 4)), 1);
  ASSERT_EQ(list.AddEvent(640, 480, At(2026, 12, 31, 23, 59, 58)), 2);

  std::vector<std::uint8_t> file;
  ASSERT_TRUE(ReadFileBytes(list.Path(), file, 4096)) << "saved by AddEvent";
  ASSERT_EQ(file.size(), kEventListBytes);
  const auto bytes = list.Bytes();
  EXPECT_TRUE(std::equal(file.begin(), file.end(), bytes.begin()));
  // Record layout, traced on the newest record: start text at 0 (30 bytes), day-first date with
  // two spaces at 30 (30 bytes), description at 60 (100 bytes) and picture name at 160 (20 bytes).
  // Width, height and id follow at 180, 184 and 188, which makes 192 bytes.
  EXPECT_EQ(TextAt(bytes, 0, 30), "2026/12/31<BR>23:59:58");
  EXPECT_EQ(TextAt(bytes, 30, 30), "31/12/2026  23:59:58");
  EXPECT_EQ(TextAt(bytes, 60, 100), "Event ID: 2<BR>File name: event_2_CAM2.jpg<BR>File res.: 640x480");
  EXPECT_EQ(TextAt(bytes, 160, 20), "event_2_CAM2.jpg");
  EXPECT_EQ(Le32(&bytes[180]), 640);
  EXPECT_EQ(Le32(&bytes[184]), 480);
  EXPECT_EQ(Le32(&bytes[188]), 2);
  EXPECT_EQ(TextAt(bytes, 192 + 30, 30), "07/03/2026  09:05:04") << "the older event moved to index 1";
  EXPECT_EQ(Le32(&bytes[192 + 188]), 1);
  EXPECT_TRUE(std::all_of(bytes.begin() + 2 * 192, bytes.end(), [](std::uint8_t b) { return b == 0; }))
      << "empty slots are zero bytes";
  // Texts are padded with zeros behind their end.
  EXPECT_TRUE(std::all_of(bytes.begin() + 160 + 16, bytes.begin() + 180, [](std::uint8_t b) { return b == 0; }));

  CEventList again(WebRoot(), kCamera);
  again.Load();
  EXPECT_EQ(again.Records(), list.Records());
  EXPECT_EQ(again.PicturePaths(), (std::vector<std::string>{WebRoot() + "event_2_CAM2.jpg", WebRoot() + "event_1_CAM2.jpg"}));
}

TEST_F(EventListTest, FileOfAnyOtherLengthIsIgnored) {
  CEventList stored(WebRoot(), kCamera);
  stored.AddEvent(64, 48, At(2026, 1, 1, 0, 0, 0));
  const auto good = stored.Bytes();
  // An empty file, and files one byte short or one byte long, are each ignored whole. The list
  // stays empty and the next id is 1, not 2.
  for (std::size_t size : {std::size_t{0}, kEventListBytes - 1, kEventListBytes + 1}) {
    std::vector<std::uint8_t> bytes(good.begin(), good.end());
    bytes.resize(size, 0);
    ASSERT_TRUE(WriteList(bytes));
    CEventList list(WebRoot(), kCamera);
    list.Load();
    EXPECT_EQ(list.Newest(), nullptr) << size;
    EXPECT_EQ(list.AddEvent(64, 48, At(2026, 1, 1, 0, 0, 1)), 1) << size;
  }
}

TEST_F(EventListTest, DamagedRecordsBecomeEmptySlots) {
  CEventList stored(WebRoot(), kCamera);
  // Ten events fill every slot, so a wrongly emptied record anywhere would show in the comparison
  // below.
  for (int i = 0; i < 10; ++i) stored.AddEvent(64, 48, At(2026, 1, 1, 0, 0, i));
  const auto good = stored.Bytes();
  struct Damage {
    const char* what;
    std::size_t at;  // within the record
    std::vector<std::uint8_t> bytes;
  };
  // The copy includes the terminating zero, so the damaged text ends inside its field.
  auto text = [](const char* s) { return std::vector<std::uint8_t>(s, s + std::strlen(s) + 1); };
  // Filling a whole field with 'x' leaves it without a zero. A picture name must be an event_ name
  // ending in .jpg, with something after event_ and no path. Texts must hold no quote or line
  // break. Width must not be negative, and ids must be above zero.
  const std::vector<Damage> damages = {
      {"start without its end", 0, std::vector<std::uint8_t>(30, 'x')},
      {"name without its end", 60, std::vector<std::uint8_t>(100, 'x')},
      {"image without its end", 160, std::vector<std::uint8_t>(20, 'x')},
      {"image leaving the web root", 160, text("event_../../a.jpg")},
      {"image in a directory", 160, text("event_1/x.jpg")},
      {"image of another kind", 160, text("index.html")},
      {"image without a name", 160, text("event_.jpg")},
      {"quote in a text", 60, text("Event \" ID")},
      {"line break in a text", 30, text("01/01\n2026")},
      {"negative width", 180, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"id zero", 188, {0, 0, 0, 0}},
      {"negative id", 188, {0xFE, 0xFF, 0xFF, 0xFF}},
  };
  for (const Damage& damage : damages) {
    std::vector<std::uint8_t> bytes(good.begin(), good.end());
    const std::size_t record = 3;
    // The damage goes into record 3 only, at the field's offset within that record.
    std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + record * 192 + damage.at);
    ASSERT_TRUE(WriteList(bytes));
    CEventList list(WebRoot(), kCamera);
    list.Load();
    EXPECT_EQ(list[record], EventRecord{}) << damage.what;
    for (std::size_t i = 0; i < kEventListLength; ++i) {
      if (i != record) {
        EXPECT_EQ(list[i], stored[i]) << damage.what << ", record " << i;
      }
    }
  }
}

TEST_F(EventListTest, ElevenEventsKeepTheTenNewest) {
  CEventList list(WebRoot(), kCamera);
  for (int i = 0; i < 11; ++i) list.AddEvent(64, 48, At(2026, 1, 1, 0, 0, i));
  // The eleventh event pushes the first one out, leaving ids 11 in slot 0 down to 2 in slot 9.
  for (std::size_t i = 0; i < kEventListLength; ++i) EXPECT_EQ(list[i].id, static_cast<int>(11 - i));
  EXPECT_EQ(list.PicturePaths().size(), kEventListLength);
}

TEST_F(EventListTest, IdsWrapBeforeThePictureNameOutgrowsItsField) {
  struct Case {
    int camera;
    std::int32_t max;
  };
  // The largest id leaves a 19-character name, the most the 20-byte field holds with its
  // terminating zero: event_999999999.jpg with no camera, event_9999_CAM9.jpg for a one-digit
  // camera and event_999_CAM10.jpg for a two-digit one.
  for (const Case c : {Case{kNoCamera, 999999999}, Case{0, 9999}, Case{9, 9999}, Case{10, 999}, Case{99, 999}}) {
    EXPECT_EQ(MaxEventId(c.camera), c.max) << c.camera;
    EXPECT_LE(EventPictureName(c.max, c.camera).size(), EventRecord::kImageBytes - 1) << c.camera;
    EXPECT_GT(EventPictureName(c.max + 1, c.camera).size(), EventRecord::kImageBytes - 1) << c.camera;

    // A stored list whose newest event has the last id that fits.
    CEventList full(WebRoot(), c.camera);
    full.AddEvent(64, 48, At(2026, 1, 1, 0, 0, 0));
    auto bytes = full.Bytes();
    const std::string name = EventPictureName(c.max, c.camera);
    // The field is cleared first so the new name is followed by zeros, with nothing of the old
    // name left.
    std::fill(bytes.begin() + 160, bytes.begin() + 180, 0);
    std::copy(name.begin(), name.end(), bytes.begin() + 160);
    // Stores c.max little-endian in the id field, one byte at a time.
    for (int i = 0; i < 4; ++i) bytes[188 + i] = static_cast<std::uint8_t>(c.max >> (8 * i));
    CEventList list(WebRoot(), c.camera);
    list.FromBytes(bytes);
    ASSERT_EQ(list[0].id, c.max);
    // The id after the largest is 1, and the new picture name uses that id.
    EXPECT_EQ(list.AddEvent(64, 48, At(2026, 1, 1, 0, 0, 1)), 1) << c.camera;
    EXPECT_EQ(list[0].Image(), EventPictureName(1, c.camera));
  }
}

}  // namespace
}  // namespace korvan
