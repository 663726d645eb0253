#pragma once
// The values of one key as read in one go: a section is loaded by reading its file once and then
// asking the copy for each value, with the same answers CSettingsKey gives for a single value.
// A batch is the other way: the values of a section collected and written in one locked
// read-modify-write, so a section is saved as one change of its file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "settings/settings_document.h"
#include "settings/settings_status.h"

namespace korvan {

class CSettingsSnapshot {
 public:
  CSettingsSnapshot() = default;
  // `section`: the key's path below the application key, which notices about its values name.
  explicit CSettingsSnapshot(SettingsKeyData data, std::string section = {})
      : data_(std::move(data)), section_(std::move(section)) {}

  const std::string& Section() const { return section_; }

  // As CSettingsKey::QueryDword and QueryString: a value that is missing or of the other type
  // leaves the output as it was; a text needs `capacity` bytes with its terminating NUL.
  int QueryDword(std::string_view name, std::uint32_t& value) const;
  int QueryString(std::string_view name, std::string& text, std::size_t capacity) const;
  int QueryString(std::string_view name, char* buffer, std::size_t capacity) const;

 private:
  SettingsKeyData data_;
  std::string section_;
};

class CSettingsBatch {
 public:
  void SetDword(std::string_view name, std::uint32_t value) { values_.values.insert_or_assign(std::string(name), value); }
  void SetString(std::string_view name, std::string_view text) {
    values_.values.insert_or_assign(std::string(name), std::string(text));
  }
  // kSettingsOk, or the status of the first name or text the store would refuse.
  int Check() const;
  const SettingsKeyData& Values() const { return values_; }

 private:
  SettingsKeyData values_;
};

}  // namespace korvan
