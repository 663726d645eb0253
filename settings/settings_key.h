#pragma once
// A key of the settings store, addressed like a registry key below HKEY_CURRENT_USER:
// "Software" \ "Quendra" \ application key \ section levels. "Software" and "Quendra" always
// exist and hold no values; each application key is a file of the store (CSettingsStore).
//
// The object holds a key's address, not a copy of its content: every query reads the stored
// file and every change is one locked read-modify-write, so keys of other processes stay in
// step. A whole section is read once into a CSettingsSnapshot and written once from a
// CSettingsBatch (the Open and Create overloads that take them). Names may hold several levels separated by '\'. Key and value names compare without
// regard to ASCII case. Every operation returns a SettingsStatus, 0 on success.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/settings_document.h"
#include "settings/settings_snapshot.h"
#include "settings/settings_status.h"

namespace korvan {

class CSettingsKey {
 public:
  CSettingsKey() = default;
  ~CSettingsKey() { Close(); }
  CSettingsKey(const CSettingsKey&) = delete;
  CSettingsKey& operator=(const CSettingsKey&) = delete;

  // HKEY_CURRENT_USER: always open; the store's directory is looked up again whenever a key is
  // taken from it, so a changed KORVAN_SETTINGS_DIR applies to keys taken afterwards.
  static const CSettingsKey& CurrentUser();

  // Opens subkey `name` of `parent`, creating it and its missing levels. Levels beside
  // "Software" and "Quendra" cannot be created (kSettingsAccessDenied), nor more than
  // kMaxKeyDepth levels below an application key (kSettingsTooLong).
  int Create(const CSettingsKey& parent, std::string_view name);
  // Opens an existing subkey of `parent`; creates nothing.
  int Open(const CSettingsKey& parent, std::string_view name);
  // Opens as above and takes the key's values with the same single read of the stored file.
  int Open(const CSettingsKey& parent, std::string_view name, CSettingsSnapshot& snapshot);
  // Creates as above and sets every value of `batch` in the same single locked write; nothing
  // is written when a name or text of the batch is refused.
  int Create(const CSettingsKey& parent, std::string_view name, const CSettingsBatch& batch);
  // Lets the key go; kSettingsNotOpen when none was held.
  int Close();
  bool IsOpen() const { return level_ != Level::kNone; }

  // Deletes subkey `name` with all its subkeys and values, in one write of the stored file.
  int DeleteTree(std::string_view name);
  // Deletes subkey `name` when it has no subkeys of its own (kSettingsHasSubkeys otherwise).
  int DeleteSubKey(std::string_view name);
  // Name of the subkey at `index` in case-insensitive name order; kSettingsNoMoreItems past
  // the last one.
  int EnumKey(std::uint32_t index, std::string& name) const;

  int SetDword(std::string_view name, std::uint32_t value);
  // A text longer than kMaxTextValueLength is refused (kSettingsTooLong).
  int SetString(std::string_view name, std::string_view text);
  int DeleteValue(std::string_view name);

  // A value that is missing or of the other type (kSettingsWrongType) leaves the output as it
  // was. Texts need `capacity` bytes including a terminating NUL: a longer one gives
  // kSettingsTooLong and is not read.
  int QueryDword(std::string_view name, std::uint32_t& value) const;
  int QueryString(std::string_view name, std::string& text, std::size_t capacity) const;
  int QueryString(std::string_view name, char* buffer, std::size_t capacity) const;

 private:
  enum class Level { kNone, kCurrentUser, kSoftware, kVendor, kAppKey };
  struct Location {
    Level level = Level::kNone;
    std::string dir;      // store directory, for the levels below HKEY_CURRENT_USER
    std::string appKey;   // application key (file) at kAppKey
    std::string subPath;  // levels below the application key, joined by '\'
  };

  explicit CSettingsKey(Level level) : level_(level) {}
  Location Here() const { return {level_, dir_, appKey_, subPath_}; }
  void Take(Location where);
  // Where `name` leads from this key; `outside` tells a level the store cannot hold.
  int Resolve(std::string_view name, Location& where, bool& outside) const;
  // The values of the key itself, read once.
  int ReadValues(CSettingsSnapshot& snapshot) const;
  int WriteValue(std::string_view name, SettingsValue value);
  // DeleteSubKey (`onlyWithoutSubkeys`) and DeleteTree.
  int DeleteKeyAt(std::string_view name, bool onlyWithoutSubkeys);

  Level level_ = Level::kNone;
  std::string dir_;
  std::string appKey_;
  std::string subPath_;
};

}  // namespace korvan
