#pragma once
// The load and save convention every owner of settings follows: reach
// "Software\Quendra\<appTitle>\<section>", then read each value into its field only when it is
// found with the right type and fits (the field keeps its default otherwise), or write each
// field. Numbers and flags are double words, texts are strings.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "settings/settings_key.h"

namespace korvan {

// Takes the section key, creating the missing levels (saving, and loading for most owners).
// An empty `section` stands for the application key itself.
int CreateSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section);
// Takes the section key only when it exists; creates nothing.
int OpenSettingsSection(CSettingsKey& key, std::string_view appTitle, std::string_view section);

// Reads the section into `snapshot` with one read of its file. With `create` a section that is
// not stored yet is created first (as CreateSettingsSection does) and reads as empty.
int ReadSettingsSection(std::string_view appTitle, std::string_view section, CSettingsSnapshot& snapshot,
                        bool create);
// Writes every value of `batch` into the section, creating it, as one locked rewrite of its file.
int WriteSettingsSection(std::string_view appTitle, std::string_view section, const CSettingsBatch& batch);

template <typename T>
concept DwordField = (std::integral<T> || std::is_enum_v<T>) && sizeof(T) <= sizeof(std::uint32_t);

// Loads a number or flag; true when the field was set. Signed fields read the double word as
// two's complement, flags are true for any non-zero value.
template <DwordField T>
bool LoadDword(const CSettingsKey& key, std::string_view name, T& field) {
  std::uint32_t value = 0;
  if (key.QueryDword(name, value) != kSettingsOk) return false;
  if constexpr (std::is_same_v<T, bool>) {
    field = value != 0;
  } else {
    field = static_cast<T>(value);
  }
  return true;
}

template <DwordField T>
int SaveDword(CSettingsKey& key, std::string_view name, T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return key.SetDword(name, value ? 1u : 0u);
  } else if constexpr (std::is_enum_v<T>) {
    return key.SetDword(name, static_cast<std::uint32_t>(static_cast<std::underlying_type_t<T>>(value)));
  } else {
    return key.SetDword(name, static_cast<std::uint32_t>(value));
  }
}

// Loads a text that fits `capacity` bytes with its NUL; true when the field was set.
bool LoadString(const CSettingsKey& key, std::string_view name, std::string& field, std::size_t capacity);

template <std::size_t N>
bool LoadString(const CSettingsKey& key, std::string_view name, char (&field)[N]) {
  return key.QueryString(name, field, N) == kSettingsOk;
}

inline int SaveString(CSettingsKey& key, std::string_view name, std::string_view text) {
  return key.SetString(name, text);
}

}  // namespace korvan
