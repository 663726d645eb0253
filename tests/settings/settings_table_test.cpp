/*
 * Checks the table-driven settings binding. A constant array of field rows for Sample drives
 * LoadFields, SaveFields, ClampFields and FieldNamed, and the section functions move the resulting
 * batches to and from a store in a temporary directory. Loading takes a stored value only when its
 * type fits and it lies inside the row's range or length; otherwise the field is clamped, or keeps
 * its default. Saving writes each field unclamped, and a stored value outside its range reaches
 * the out-of-range listener once.
 */
#include "settings/settings_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "common/temp_dir.h"
#include "settings/settings_section.h"
#include "settings/settings_store.h"

namespace korvan {
namespace {

using namespace std::string_literals;

enum class Shade : std::uint32_t { kLight = 0, kMid = 1, kDark = 2 };

// Each member's default differs from the values the cases store, so a field still at its default
// shows that the stored value was refused. The defaulted equality compares all eight members at
// once.
struct Sample {
  std::uint32_t clamped = 50;
  std::uint32_t kept = 50;
  bool flag = false;
  Shade shade = Shade::kMid;
  int offset = 7;
  std::string bytes = "b";
  std::string chars = "c";
  std::string nonEmpty = "default";
  bool operator==(const Sample&) const = default;
};

std::string GetNonEmpty(const Sample& s) { return s.nonEmpty; }
// Setter for the NonEmpty row. It refuses an empty text by returning false and leaves the field as
// it was, which is why the empty stored string in the load cases keeps "default".
bool SetNonEmpty(Sample& s, std::string&& text) {
  if (text.empty()) return false;
  s.nonEmpty = std::move(text);
  return true;
}

// How the cases use these rows: Clamped moves values outside 10..100 to the nearer end, while Kept
// with OutOfRange::kKeep leaves the default instead. Shade accepts 0 to 2. Bytes and Chars take at
// most 4 bytes and 2 characters of a stored text, and a stored text of 16 bytes is refused
// outright.
constexpr SettingsField<Sample> kFields[] = {
    NumberField<&Sample::clamped>("Clamped", 10, 100),
    NumberField<&Sample::kept>("Kept", 10, 100, OutOfRange::kKeep),
    NumberField<&Sample::flag>("Flag"),
    ChoiceField<&Sample::shade>("Shade", 2),
    NumberField<&Sample::offset>("Offset"),
    TextField<&Sample::bytes>("Bytes", 16, 4),
    TextField<&Sample::chars>("Chars", 16, 2, TextUnit::kCharacters),
    TextFieldOf<Sample>("NonEmpty", 8, &GetNonEmpty, &SetNonEmpty),
};

// Loads one stored key through a snapshot into a default Sample, so any member the stored value
// does not reach compares equal to its default.
Sample Loaded(const SettingsKeyData& stored) {
  Sample sample;
  LoadFields<Sample>(CSettingsSnapshot(stored), kFields, sample);
  return sample;
}

TEST(SettingsTable, LoadTakesWhatFitsAndBringsOrKeepsTheRest) {
  struct Case {
    const char* name;
    SettingsValue stored;
    Sample (*expected)();
  };
  // Each case stores a single value, so only the named field may differ from Sample{}. Traces: 5
  // and 101 land on 10 and 100, and Flag 7 reads as true. Offset 0xFFFFFFFF reads back as -1. A
  // text where a number belongs, or a number where a text belongs, is ignored. "abc" plus a
  // two-byte character is 5 bytes; cutting to 4 would split that character, so only "abc" remains.
  const Case cases[] = {
      {"Clamped", 5u, [] { Sample s; s.clamped = 10; return s; }},
      {"Clamped", 101u, [] { Sample s; s.clamped = 100; return s; }},
      {"Clamped", 70u, [] { Sample s; s.clamped = 70; return s; }},
      {"Kept", 101u, [] { return Sample{}; }},
      {"Kept", 10u, [] { Sample s; s.kept = 10; return s; }},
      {"Flag", 7u, [] { Sample s; s.flag = true; return s; }},
      {"Shade", 2u, [] { Sample s; s.shade = Shade::kDark; return s; }},
      {"Shade", 3u, [] { return Sample{}; }},
      {"Offset", 0xFFFFFFFFu, [] { Sample s; s.offset = -1; return s; }},
      {"Clamped", "70"s, [] { return Sample{}; }},  // wrong type
      {"Flag", "1"s, [] { return Sample{}; }},
      {"Bytes", 5u, [] { return Sample{}; }},
      {"Bytes", "ab\xC3\xA9z"s, [] { Sample s; s.bytes = "ab\xC3\xA9"; return s; }},
      {"Bytes", "abc\xC3\xA9"s, [] { Sample s; s.bytes = "abc"; return s; }},  // never half a character
      {"Bytes", std::string(16, 'x'), [] { return Sample{}; }},              // beyond the capacity
      {"Chars", "\xC3\xA9\xC3\xA9\xC3\xA9"s, [] { Sample s; s.chars = "\xC3\xA9\xC3\xA9"; return s; }},
      {"NonEmpty", ""s, [] { return Sample{}; }},
      {"NonEmpty", "own"s, [] { Sample s; s.nonEmpty = "own"; return s; }},
  };
  for (const Case& c : cases) {
    SettingsKeyData stored;
    stored.values[c.name] = c.stored;
    EXPECT_EQ(Loaded(stored), c.expected()) << c.name;
  }
}

TEST(SettingsTable, SaveWritesEveryFieldAsItIsAndClampBringsItInside) {
  Sample sample;
  sample.clamped = 500;
  sample.flag = true;
  sample.shade = Shade::kDark;
  sample.offset = -2;
  sample.bytes = "abcdef";
  // Saving skips the clamp: Clamped goes out as 500 though its range ends at 100, and the int
  // offset -2 is written as the unsigned 0xFFFFFFFE.
  const SettingsKeyData expected{{{"Clamped", 500u},
                                  {"Kept", 50u},
                                  {"Flag", 1u},
                                  {"Shade", 2u},
                                  {"Offset", 0xFFFFFFFEu},
                                  {"Bytes", "abcdef"s},
                                  {"Chars", "c"s},
                                  {"NonEmpty", "default"s}}};
  EXPECT_EQ(SaveFields<Sample>(kFields, sample).Values(), expected);

  // Clamping applies the ranges in place: 500 becomes 100 and "abcdef" is cut to its first 4
  // bytes.
  ClampFields<Sample>(kFields, sample);
  EXPECT_EQ(sample.clamped, 100u);
  EXPECT_EQ(sample.bytes, "abcd");
  // OutOfRange::kKeep affects loading only; ClampFields still moves 0 up to the low end 10.
  sample.kept = 0;
  ClampFields<Sample>(kFields, sample);
  EXPECT_EQ(sample.kept, 10u);
  EXPECT_EQ(FieldNamed<Sample>(kFields, "Kept").high, 100u);
}

TEST(SettingsTable, ASectionIsOneReadAndOneWriteAndARefusedBatchWritesNothing) {
  // Points the store at a fresh temporary directory through the environment variable for the
  // length of the test.
  test::CTempEnvDir dir{"KORVAN_SETTINGS_DIR"};
  Sample saved;
  saved.chars = "\xC3\xA9t";
  saved.offset = -40;
  ASSERT_EQ(WriteSettingsSection("Tessaro 3.0", "Sample", SaveFields<Sample>(kFields, saved)), kSettingsOk);

  // The counts are cumulative, so the parse count is taken as a difference: reading a whole
  // section parses the stored file once.
  const auto before = CSettingsStore::Counts();
  CSettingsSnapshot snapshot;
  ASSERT_EQ(ReadSettingsSection("Tessaro 3.0", "Sample", snapshot, false), kSettingsOk);
  EXPECT_EQ(CSettingsStore::Counts().parses - before.parses, 1u);
  Sample loaded;
  // A value unlike the saved 50, so the equality below shows that the load overwrote it.
  loaded.clamped = 1;
  LoadFields<Sample>(snapshot, kFields, loaded);
  EXPECT_EQ(loaded, saved);

  // Reading a section that was never written reports kSettingsNotFound and leaves no trace of that
  // section in the stored file.
  EXPECT_EQ(ReadSettingsSection("Tessaro 3.0", "Missing", snapshot, false), kSettingsNotFound);
  const std::string stored = test::ReadTextFile(dir.File("Tessaro 3.0"));
  EXPECT_EQ(stored.find("Missing"), std::string::npos);

  CSettingsBatch refused;
  // A valid Clamped value is queued together with an over-long text. The whole batch is refused
  // with kSettingsTooLong, and the file stays byte for byte as it was.
  refused.SetDword("Clamped", 20);
  refused.SetString("Huge", std::string(kMaxTextValueLength + 1, 'h'));
  EXPECT_EQ(WriteSettingsSection("Tessaro 3.0", "Sample", refused), kSettingsTooLong);
  EXPECT_EQ(test::ReadTextFile(dir.File("Tessaro 3.0")), stored);
}

// A stored number replaced on load is named with its section, the value stored and the value used,
// once however often the section is loaded; a notice before anyone listens waits for the listener.
TEST(SettingsTable, AStoredNumberOutsideItsRangeIsNamedOnceWithTheValueUsed) {
  test::CTempEnvDir dir{"KORVAN_SETTINGS_DIR"};
  CSettingsBatch stored;
  stored.SetDword("Clamped", 5);
  stored.SetDword("Kept", 101);
  stored.SetDword("Shade", 3);
  stored.SetDword("Flag", 1);
  ASSERT_EQ(WriteSettingsSection("Tessaro 3.0", "Ranged", stored), kSettingsOk);
  const auto load = [] {
    CSettingsSnapshot snapshot;
    ASSERT_EQ(ReadSettingsSection("Tessaro 3.0", "Ranged", snapshot, false), kSettingsOk);
    Sample sample;
    LoadFields<Sample>(snapshot, kFields, sample);
  };

  // This first load runs with no listener, and its notices wait for one. After the second load the
  // three expected entries have each arrived once.
  SetOutOfRangeListener({});
  load();
  std::vector<OutOfRangeValue> named;
  SetOutOfRangeListener([&named](const OutOfRangeValue& value) {
    // Filtered by section because notices raised elsewhere in the same process may also reach the
    // listener.
    if (value.section == "Ranged") named.push_back(value);
  });
  load();
  // The fields are section, name, stored value, value used, low and high. Flag is absent since 1
  // lies within its range, and Kept names 50 because kKeep leaves the default.
  const std::vector<OutOfRangeValue> expected = {
      {"Ranged", "Clamped", 5, 10, 10, 100},
      {"Ranged", "Kept", 101, 50, 10, 100},
      {"Ranged", "Shade", 3, 1, 0, 2},
  };
  EXPECT_EQ(named, expected);
  EXPECT_EQ(DescribeOutOfRange(expected[1]), "stored setting Ranged\\Kept=101 is outside 10 to 100: 50 is used");

  // Another stored value of the same field is news.
  CSettingsBatch changed;
  changed.SetDword("Clamped", 200);
  // The reload meets a new stored value, 200, for Clamped and reports it with 100 used. Values
  // already named are not named again.
  ASSERT_EQ(WriteSettingsSection("Tessaro 3.0", "Ranged", changed), kSettingsOk);
  load();
  // The listener is cleared before the asserts so it cannot write to named after the test returns.
  SetOutOfRangeListener({});
  ASSERT_EQ(named.size(), 4u);
  EXPECT_EQ(named[3], (OutOfRangeValue{"Ranged", "Clamped", 200, 100, 10, 100}));
}

}  // namespace
}  // namespace korvan
