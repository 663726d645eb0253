#pragma once
// A section's fields declared once: one table row per stored value, with its name, the member
// of the owner struct it lives in, and its range or text limit. The same table loads the section
// from a snapshot, saves it as one batch and clamps an owner's values, so a name or a range is
// never written twice. Defaults stay where they are, in the owner struct's member initialisers.
//
//   constexpr SettingsField<AlarmSettings> kFields[] = {
//       NumberField<&AlarmSettings::downTime>("DownTime", 5, 9000),
//       NumberField<&AlarmSettings::downcount>("Downcount"),
//       TextField<&AlarmSettings::proxyServer>("PROXYServer", 64 * 1024, 99),
//   };
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "settings/out_of_range_notice.h"
#include "settings/settings_snapshot.h"

namespace korvan {

// What a load does with a stored number outside its field's range: bring it to the nearest
// bound, or keep the value the field holds.
enum class OutOfRange { kClamp, kKeep };
// How a text's length limit counts.
enum class TextUnit { kBytes, kCharacters };

// Cuts `text` to at most `length` bytes or UTF-8 characters, never inside a character.
void CutText(std::string& text, std::size_t length, TextUnit unit);

template <typename Owner>
struct SettingsField {
  enum class Kind { kNumber, kText };

  std::string_view name;
  Kind kind = Kind::kNumber;
  // Numbers (double words): their range and what a load does outside it.
  std::uint32_t low = 0;
  std::uint32_t high = std::numeric_limits<std::uint32_t>::max();
  OutOfRange outside = OutOfRange::kClamp;
  // Texts: a stored text needing more than `capacity` bytes with its NUL is not read; one longer
  // than `maxLength` (0: no limit) is cut on load and by a clamp.
  std::size_t capacity = 0;
  std::size_t maxLength = 0;
  TextUnit unit = TextUnit::kBytes;

  std::uint32_t (*getNumber)(const Owner&) = nullptr;
  void (*setNumber)(Owner&, std::uint32_t) = nullptr;
  std::string (*getText)(const Owner&) = nullptr;
  bool (*setText)(Owner&, std::string&&) = nullptr;  // false: the text is not taken
};

namespace settings_detail {

template <typename Pointer>
struct MemberOf;
template <typename O, typename T>
struct MemberOf<T O::*> {
  using Owner = O;
  using Type = T;
};
template <auto Member>
using OwnerOf = typename MemberOf<decltype(Member)>::Owner;
template <auto Member>
using TypeOf = typename MemberOf<decltype(Member)>::Type;

// Flags are 1 or 0 and read any non-zero value as set; signed numbers are stored as two's
// complement; enumerations as their underlying value.
template <auto Member>
std::uint32_t GetNumber(const OwnerOf<Member>& owner) {
  using T = TypeOf<Member>;
  if constexpr (std::is_same_v<T, bool>) {
    return owner.*Member ? 1u : 0u;
  } else if constexpr (std::is_enum_v<T>) {
    return static_cast<std::uint32_t>(static_cast<std::underlying_type_t<T>>(owner.*Member));
  } else {
    return static_cast<std::uint32_t>(owner.*Member);
  }
}

template <auto Member>
void SetNumber(OwnerOf<Member>& owner, std::uint32_t value) {
  using T = TypeOf<Member>;
  if constexpr (std::is_same_v<T, bool>) {
    owner.*Member = value != 0;
  } else {
    owner.*Member = static_cast<T>(value);
  }
}

template <auto Member>
std::string GetText(const OwnerOf<Member>& owner) {
  return owner.*Member;
}

template <auto Member>
bool SetText(OwnerOf<Member>& owner, std::string&& text) {
  owner.*Member = std::move(text);
  return true;
}

}  // namespace settings_detail

// A number, flag or enumeration member stored as a double word.
template <auto Member>
constexpr SettingsField<settings_detail::OwnerOf<Member>> NumberField(
    std::string_view name, std::uint32_t low = 0, std::uint32_t high = std::numeric_limits<std::uint32_t>::max(),
    OutOfRange outside = OutOfRange::kClamp) {
  using T = settings_detail::TypeOf<Member>;
  static_assert((std::is_integral_v<T> || std::is_enum_v<T>) && sizeof(T) <= sizeof(std::uint32_t));
  SettingsField<settings_detail::OwnerOf<Member>> field;
  field.name = name;
  field.low = low;
  field.high = high;
  field.outside = outside;
  field.getNumber = &settings_detail::GetNumber<Member>;
  field.setNumber = &settings_detail::SetNumber<Member>;
  return field;
}

// An enumeration whose stored value must be one of 0..last; anything else keeps the setting.
template <auto Member>
constexpr SettingsField<settings_detail::OwnerOf<Member>> ChoiceField(std::string_view name, std::uint32_t last) {
  return NumberField<Member>(name, 0, last, OutOfRange::kKeep);
}

// A text made from and read into the owner by functions of its own (a list kept as one text, a
// text that must be normalised or may be refused).
template <typename Owner>
constexpr SettingsField<Owner> TextFieldOf(std::string_view name, std::size_t capacity,
                                           std::string (*get)(const Owner&), bool (*set)(Owner&, std::string&&),
                                           std::size_t maxLength = 0, TextUnit unit = TextUnit::kBytes) {
  SettingsField<Owner> field;
  field.name = name;
  field.kind = SettingsField<Owner>::Kind::kText;
  field.capacity = capacity;
  field.maxLength = maxLength;
  field.unit = unit;
  field.getText = get;
  field.setText = set;
  return field;
}

// A std::string member.
template <auto Member>
constexpr SettingsField<settings_detail::OwnerOf<Member>> TextField(std::string_view name, std::size_t capacity,
                                                                    std::size_t maxLength = 0,
                                                                    TextUnit unit = TextUnit::kBytes) {
  static_assert(std::is_same_v<settings_detail::TypeOf<Member>, std::string>);
  return TextFieldOf<settings_detail::OwnerOf<Member>>(name, capacity, &settings_detail::GetText<Member>,
                                                      &settings_detail::SetText<Member>, maxLength, unit);
}

// The row of `table` named `name`; the table must hold it (a dialog asks for its ranges).
template <typename Owner>
constexpr const SettingsField<Owner>& FieldNamed(std::span<const SettingsField<Owner>> table, std::string_view name) {
  return *std::find_if(table.begin(), table.end(), [name](const auto& field) { return field.name == name; });
}

// Reads every field found in `snapshot` with its type into `owner`: numbers are brought into or
// kept out of their range as the field says (and named through NoteOutOfRange), texts that do
// not fit their capacity are skipped and longer ones cut. Fields not found keep what `owner`
// holds.
template <typename Owner>
void LoadFields(const CSettingsSnapshot& snapshot, std::span<const SettingsField<Owner>> table, Owner& owner) {
  for (const SettingsField<Owner>& field : table) {
    if (field.kind == SettingsField<Owner>::Kind::kNumber) {
      std::uint32_t value = 0;
      if (snapshot.QueryDword(field.name, value) != kSettingsOk) continue;
      if (value >= field.low && value <= field.high) {
        field.setNumber(owner, value);
        continue;
      }
      if (field.outside == OutOfRange::kClamp) field.setNumber(owner, std::clamp(value, field.low, field.high));
      NoteOutOfRange({snapshot.Section(), std::string(field.name), value, field.getNumber(owner), field.low,
                      field.high});
    } else {
      std::string text;
      if (snapshot.QueryString(field.name, text, field.capacity) != kSettingsOk) continue;
      if (field.maxLength != 0) CutText(text, field.maxLength, field.unit);
      field.setText(owner, std::move(text));
    }
  }
}

// Every field of `owner` as it is, ready to be written in one go.
template <typename Owner>
CSettingsBatch SaveFields(std::span<const SettingsField<Owner>> table, const Owner& owner) {
  CSettingsBatch batch;
  for (const SettingsField<Owner>& field : table) {
    if (field.kind == SettingsField<Owner>::Kind::kNumber) {
      batch.SetDword(field.name, field.getNumber(owner));
    } else {
      batch.SetString(field.name, field.getText(owner));
    }
  }
  return batch;
}

// Brings every number of `owner` into its range and cuts every text to its limit.
template <typename Owner>
void ClampFields(std::span<const SettingsField<Owner>> table, Owner& owner) {
  for (const SettingsField<Owner>& field : table) {
    if (field.kind == SettingsField<Owner>::Kind::kNumber) {
      const std::uint32_t value = field.getNumber(owner);
      const std::uint32_t clamped = std::clamp(value, field.low, field.high);
      if (clamped != value) field.setNumber(owner, clamped);
    } else if (field.maxLength != 0) {
      std::string text = field.getText(owner);
      const std::size_t size = text.size();
      CutText(text, field.maxLength, field.unit);
      if (text.size() != size) field.setText(owner, std::move(text));
    }
  }
}

}  // namespace korvan
