/*
 * Checks the sensitivity profiles: the five built-in ones, the translator that renames them, and
 * the fixed-size binary record that holds one profile. The record tests cover its little-endian
 * field offsets, the cut of long names, and the range checks made on decoding. A profile file is a
 * run of such records; ReadProfileFile appends them to a caller's list and WriteProfileFile writes
 * the user profiles of a list. UserProfile sets every tuning field but blockSize to a value no
 * built-in profile uses, so a round trip that fell back to defaults would show.
 */
#include "detect/sensitivity_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "support/camera_suffix.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the file with exactly these bytes.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// blockSize is left to the caller so tests can tell records apart by it.
SensitivityProfile UserProfile(const std::string& name, int blockSize) {
  SensitivityProfile p;
  p.name = name;
  p.blockSize = blockSize;
  p.backgroundAdaptation = 3;
  p.frameMemoryWeight = 7;
  p.backgroundThreshold = 4.25;
  p.lightInvariance = 1.75;
  p.noiseAdaptationWeight = 9;
  p.forgetting = 150;
  p.learning = 20;
  p.noiseThreshold = 12.5;
  p.minimalSize = 3;
  p.closingRadius = 1;
  return p;
}

TEST(SensitivityProfileTest, BuiltInProfilesInListOrder) {
  struct Expected {
    const char* name;
    int backgroundAdaptation;
    double backgroundThreshold, lightInvariance;
    int learning;
    double noiseThreshold;
  };
  // One row per built-in in list order; fields shared by all five are checked directly in the
  // loop.
  const Expected expected[] = {
      {"level 1 (Extrem lighting cond)", 7, 9.0, 6.0, 1, 26.0},
      {"level 2 (Strong lighting cond)", 6, 8.0, 5.0, 1, 22.0},
      {"level 3 (Daylight)", 6, 8.0, 2.6, 1, 16.0},
      {"level 4 (Medium light)", 6, 8.0, 2.0, 12, 10.0},
      {"level 5 (Dark)", 6, 8.0, 1.5, 25, 5.0},
  };
  const auto list = BuiltInProfiles();
  ASSERT_EQ(list.size(), 5u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& p = list[i];
    EXPECT_EQ(p.name, expected[i].name);
    EXPECT_TRUE(p.builtIn);
    EXPECT_EQ(p.backgroundAdaptation, expected[i].backgroundAdaptation);
    EXPECT_EQ(p.backgroundThreshold, expected[i].backgroundThreshold);
    EXPECT_EQ(p.lightInvariance, expected[i].lightInvariance);
    EXPECT_EQ(p.learning, expected[i].learning);
    EXPECT_EQ(p.noiseThreshold, expected[i].noiseThreshold);
    EXPECT_EQ(p.blockSize, 14);
    EXPECT_EQ(p.frameMemoryWeight, 10);
    EXPECT_EQ(p.noiseAdaptationWeight, 10);
    EXPECT_EQ(p.forgetting, 200);
    EXPECT_EQ(p.minimalSize, 2);
    EXPECT_EQ(p.closingRadius, 0);
    EXPECT_TRUE(IsValidProfile(p));
  }
  // The detector's defaults are those of "level 4 (Medium light)".
  EXPECT_TRUE(list[3].SameParameters(SensitivityProfile{}));
}

TEST(SensitivityProfileTest, BuiltInNamesPassThroughTheTranslator) {
  std::vector<std::string> keys;
  // The translator gets a lookup key and the English name, and what it returns becomes the
  // profile's name; here only level 5 gets a different text.
  const auto list = BuiltInProfiles([&](const std::string& key, const std::string& name) {
    keys.push_back(key);
    return name == "level 5 (Dark)" ? std::string("Stufe 5 (Dunkel)") : name;
  });
  ASSERT_EQ(keys.size(), 5u);
  // Keys put "Motion Sensitivity Settings-" in front of the English name.
  EXPECT_EQ(keys[0], "Motion Sensitivity Settings-level 1 (Extrem lighting cond)");
  EXPECT_EQ(list[4].name, "Stufe 5 (Dunkel)");
  EXPECT_EQ(list[3].name, "level 4 (Medium light)");
}

TEST(SensitivityProfileTest, RecordLayoutIsLittleEndianFieldByField) {
  SensitivityProfile p = UserProfile("Garage", 12);
  p.builtIn = true;  // never written as such
  const ProfileRecord r = EncodeProfileRecord(p);
  // The name starts at byte 0 and is NUL-terminated within the record.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), "Garage");
  // Reassembles a little-endian 32-bit integer; the top byte is widened to unsigned first because
  // an int holding 255 << 24 would overflow.
  const auto i32 = [&](std::size_t at) {
    return static_cast<std::int32_t>(r[at] | r[at + 1] << 8 | r[at + 2] << 16 |
                                     static_cast<std::uint32_t>(r[at + 3]) << 24);
  };
  // Builds the 64-bit pattern from the highest byte down, so the byte at `at` ends up least
  // significant, then reinterprets it as a double.
  const auto f64 = [&](std::size_t at) {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = bits << 8 | r[at + static_cast<std::size_t>(k)];
    return std::bit_cast<double>(bits);
  };
  // The words at 204, 220 and 252 hold no field UserProfile sets and read zero; 220 and 252 each
  // sit just before a double on an 8-byte boundary.
  EXPECT_EQ(i32(204), 0);
  EXPECT_EQ(i32(208), 12);
  EXPECT_EQ(i32(212), 3);
  EXPECT_EQ(i32(216), 7);
  EXPECT_EQ(i32(220), 0);
  EXPECT_EQ(f64(224), 4.25);
  EXPECT_EQ(f64(232), 1.75);
  EXPECT_EQ(i32(240), 9);
  EXPECT_EQ(i32(244), 150);
  EXPECT_EQ(i32(248), 20);
  EXPECT_EQ(i32(252), 0);
  EXPECT_EQ(f64(256), 12.5);
  EXPECT_EQ(i32(264), 3);
  EXPECT_EQ(i32(268), 1);

  SensitivityProfile back;
  ASSERT_TRUE(DecodeProfileRecord(r, back));
  EXPECT_EQ(back.name, "Garage");
  // Decoding gives builtIn false even though p had it set.
  EXPECT_FALSE(back.builtIn);
  EXPECT_TRUE(back.SameParameters(p));
}

TEST(SensitivityProfileTest, LongNamesAreCutAtACharacterBoundary) {
  // 199 single bytes plus two two-byte characters: the first of these sits in bytes 199 and 200,
  // across the limit, so both are dropped and 199 bytes remain.
  std::string name(199, 'a');
  name += "\xC3\xA9\xC3\xA9";  // two two-byte characters crossing the 200-byte limit
  SensitivityProfile back;
  ASSERT_TRUE(DecodeProfileRecord(EncodeProfileRecord(UserProfile(name, 14)), back));
  EXPECT_EQ(back.name, std::string(199, 'a'));
}

TEST(SensitivityProfileTest, InvalidRecordsAreRefused) {
  struct Case {
    const char* name;
    // Corrupts one field of a freshly encoded record.
    void (*spoil)(ProfileRecord&);
  };
  // Single-byte edits rely on the little-endian layout: r[208] = 0 zeroes block size 14, r[216] =
  // 101 turns 7 into 101, and r[269] = 0x10 makes the closing radius 1 + 16 * 256 = 4097. Four
  // 0xFF bytes read as -1, and eight 0xFF bytes are a NaN double.
  const Case cases[] = {
      {"name without terminator", [](ProfileRecord& r) { std::fill(r.begin(), r.begin() + 204, 'x'); }},
      {"block size 0", [](ProfileRecord& r) { r[208] = 0; }},
      {"negative frame memory weight", [](ProfileRecord& r) { std::fill(r.begin() + 216, r.begin() + 220, 0xFF); }},
      {"frame memory weight above 100", [](ProfileRecord& r) { r[216] = 101; }},
      {"negative learning", [](ProfileRecord& r) { std::fill(r.begin() + 248, r.begin() + 252, 0xFF); }},
      {"not-a-number threshold", [](ProfileRecord& r) { std::fill(r.begin() + 224, r.begin() + 232, 0xFF); }},
      {"closing radius above 1000", [](ProfileRecord& r) { r[269] = 0x10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfileRecord r = EncodeProfileRecord(UserProfile("x", 14));
    c.spoil(r);
    SensitivityProfile p;
    EXPECT_FALSE(DecodeProfileRecord(r, p));
  }
  // Values that switch a step off are accepted.
  SensitivityProfile off = UserProfile("off", 14);
  // A minimal size of 0 and a negative light invariance are in range.
  off.minimalSize = 0;
  off.lightInvariance = -1.0;
  SensitivityProfile back;
  EXPECT_TRUE(DecodeProfileRecord(EncodeProfileRecord(off), back));
}

TEST(SensitivityProfileTest, FileOfSixHundredBytesHoldsTwoProfiles) {
  test::CTempDir dir;
  const std::string path = dir.File("custom.mdp");
  std::vector<std::uint8_t> bytes;
  for (const auto& p : {UserProfile("one", 10), UserProfile("two", 20)}) {
    const ProfileRecord r = EncodeProfileRecord(p);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  // Padding to 600 bytes leaves a third record partly present, filled with 0xAB.
  bytes.resize(600, 0xAB);
  WriteBytes(path, bytes);

  // The list starts with the five built-ins, so the profiles read land at indexes 5 and 6.
  std::vector<SensitivityProfile> list = BuiltInProfiles();
  ::testing::internal::CaptureStderr();
  const ProfileFileReadResult result = ReadProfileFile(path, list);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The cut-off third record is said in one line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(path + ": the last profile record is incomplete ("), std::string::npos) << err;
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.loaded, 2);
  // The partial record counts as neither loaded nor rejected.
  EXPECT_EQ(result.rejected, 0);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[5].name, "one");
  EXPECT_EQ(list[5].blockSize, 10);
  EXPECT_FALSE(list[5].builtIn);
  EXPECT_EQ(list[6].name, "two");
}

TEST(SensitivityProfileTest, BadRecordIsSkippedAndTheRestRead) {
  test::CTempDir dir;
  const std::string path = dir.File("custom.mdp");
  std::vector<std::uint8_t> bytes;
  for (const auto& p : {UserProfile("one", 10), UserProfile("bad", 10), UserProfile("three", 30)}) {
    const ProfileRecord r = EncodeProfileRecord(p);
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  // Block size 10 is below 256, so zeroing its low byte makes it 0.
  bytes[kProfileRecordSize + 208] = 0;  // block size 0 in the second record
  WriteBytes(path, bytes);

  std::vector<SensitivityProfile> list;
  ::testing::internal::CaptureStderr();
  const ProfileFileReadResult result = ReadProfileFile(path, list);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // whole records only: no cut-off one
  EXPECT_EQ(result.loaded, 2);
  // The bad record is counted and skipped, and the read goes on to the third.
  EXPECT_EQ(result.rejected, 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].name, "three");

  std::vector<SensitivityProfile> none;
  // A missing file reports opened as false and leaves the list unchanged.
  EXPECT_FALSE(ReadProfileFile(dir.File("missing.mdp"), none).opened);
  EXPECT_TRUE(none.empty());
}

TEST(SensitivityProfileTest, WritingKeepsOnlyUserProfilesInListOrder) {
  test::CTempDir dir;
  // The camera number becomes a _CAM suffix on the base name.
  const std::string path = ProfileFilePath(dir.Path() + "/", 2);
  EXPECT_EQ(path, dir.Path() + "/custom_CAM2.mdp");
  std::vector<SensitivityProfile> list = BuiltInProfiles();
  list.push_back(UserProfile("User defined (2)", 8));
  list.push_back(UserProfile("User defined (3)", 16));
  // The five built-ins are skipped, so only two records are written.
  ASSERT_TRUE(WriteProfileFile(path, list));
  EXPECT_EQ(ReadBytes(path).size(), 2 * kProfileRecordSize);

  std::vector<SensitivityProfile> back = BuiltInProfiles();
  // Read back into a fresh built-in list, the two user profiles come after the five built-ins.
  ReadProfileFile(path, back);
  ASSERT_EQ(back.size(), 7u);
  EXPECT_EQ(back[5].name, "User defined (2)");
  EXPECT_TRUE(back[6].SameParameters(list[6]));

  EXPECT_FALSE(WriteProfileFile(dir.File("no/such/dir/custom.mdp"), list));
  // kNoCamera drops the suffix entirely.
  EXPECT_EQ(ProfileFilePath("/st/", kNoCamera), "/st/custom.mdp");
}

}  // namespace
}  // namespace korvan
