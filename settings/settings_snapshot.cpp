/*
 * Answers value queries from a copy of one key's values, with the same statuses as the key's own
 * queries, and checks a batch's names and texts before it is written.
 */
#include "settings/settings_snapshot.h"

#include <cstring>

namespace korvan {

int CSettingsSnapshot::QueryDword(std::string_view name, std::uint32_t& value) const {
  const auto it = data_.values.find(name);
  if (it == data_.values.end()) return kSettingsNotFound;
  const auto* number = std::get_if<std::uint32_t>(&it->second);
  if (!number) return kSettingsWrongType;
  value = *number;
  return kSettingsOk;
}

int CSettingsSnapshot::QueryString(std::string_view name, std::string& text, std::size_t capacity) const {
  const auto it = data_.values.find(name);
  if (it == data_.values.end()) return kSettingsNotFound;
  const auto* stored = std::get_if<std::string>(&it->second);
  if (!stored) return kSettingsWrongType;
  // The NUL takes one more byte: with capacity 8, a 7-byte text fits and an 8-byte one gives
  // kSettingsTooLong.
  if (stored->size() >= capacity) return kSettingsTooLong;
  text = *stored;
  return kSettingsOk;
}

int CSettingsSnapshot::QueryString(std::string_view name, char* buffer, std::size_t capacity) const {
  std::string text;
  if (const int rc = QueryString(name, text, capacity); rc != kSettingsOk) return rc;
  // The overload above has already checked that size < capacity, so the text and its NUL fit the
  // buffer.
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return kSettingsOk;
}

int CSettingsBatch::Check() const {
  for (const auto& [name, value] : values_.values) {
    if (const int rc = CheckValueName(name); rc != kSettingsOk) return rc;
    if (const int rc = CheckValueLength(value); rc != kSettingsOk) return rc;
  }
  return kSettingsOk;
}

}  // namespace korvan
