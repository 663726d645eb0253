#pragma once
// The content of one application key in memory: its subkeys at any depth and their values.
// Key paths are relative to the application key, levels joined by '\' ("" is the application
// key itself, "Alarm", "A\B"). Names compare without regard to ASCII case, as registry names
// do, and keep the spelling they were created with.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/settings_status.h"

namespace korvan {

// Longest key name of one level and longest value name, in bytes.
inline constexpr std::size_t kMaxKeyNameLength = 255;
inline constexpr std::size_t kMaxValueNameLength = 16383;
// What the store accepts at most: levels below the application key, bytes of a text value, and
// bytes of one stored file (or of a text to import). Whatever comes from outside is held to
// these, so a hostile file cannot make the store grow without end.
inline constexpr std::size_t kMaxKeyDepth = 32;
inline constexpr std::size_t kMaxTextValueLength = 1024 * 1024;
inline constexpr std::size_t kMaxSettingsFileSize = 16 * 1024 * 1024;

// The only two value types: a double word or a text (any bytes).
using SettingsValue = std::variant<std::uint32_t, std::string>;

// kSettingsOk, kSettingsBadName (empty, or holding '\' or a control byte) or kSettingsTooLong.
int CheckKeyName(std::string_view name);
// kSettingsOk or kSettingsTooLong; the empty name is the key's default value.
int CheckValueName(std::string_view name);
// kSettingsOk, or kSettingsTooLong for a key path more than kMaxKeyDepth levels deep.
int CheckKeyDepth(std::string_view path);
// kSettingsOk, or kSettingsTooLong for a text longer than kMaxTextValueLength.
int CheckValueLength(const SettingsValue& value);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct SettingsKeyData {
  std::map<std::string, SettingsValue, CaseInsensitiveLess> values;
  bool operator==(const SettingsKeyData&) const = default;
};

class SettingsDocument {
 public:
  using KeyMap = std::map<std::string, SettingsKeyData, CaseInsensitiveLess>;

  // True when the application key itself exists (a stored file always holds it).
  bool Exists() const { return HasKey(""); }
  bool HasKey(std::string_view path) const;

  // Creates the key and every missing level above it, top down; existing keys are kept.
  void CreateKey(std::string_view path);
  // Removes the key with all its subkeys; "" removes the whole application key.
  void DeleteKey(std::string_view path);

  SettingsKeyData* FindKey(std::string_view path);
  const SettingsKeyData* FindKey(std::string_view path) const;

  // Names of the direct subkeys of `path`, in case-insensitive name order.
  std::vector<std::string> SubKeys(std::string_view path) const;

  const KeyMap& Keys() const { return keys_; }

  bool operator==(const SettingsDocument&) const = default;

 private:
  KeyMap keys_;
};

// The path one level up ("" for a direct subkey of the application key).
std::string_view ParentKeyPath(std::string_view path);

}  // namespace korvan
