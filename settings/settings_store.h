#pragma once
// The store behind the settings keys: one text file per application key ("Tessaro 3.0",
// "Tessaro 3.0 CAM2", ...) in one directory, in the format of settings_text_format.h. The
// levels above the application keys ("Software", "Quendra") are fixed and hold no files.
//
// Writers take an exclusive flock on the directory's ".lock" file, read the current file,
// change it and write the result to a temporary file in the same directory, which is
// fsync'd and renamed over the old one; so a crash never leaves half a file and two writers
// never lose each other's changes. Readers take no lock: a rename is atomic. A file that
// cannot be parsed is refused and never overwritten.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_document.h"
#include "settings/settings_status.h"

namespace korvan {

class CSettingsStore {
 public:
  // $KORVAN_SETTINGS_DIR, else $XDG_CONFIG_HOME/Quendra, else $HOME/.config/Quendra (the
  // password database's home when HOME is unset); "" when none is known.
  static std::string DefaultDirectory();

  // kSettingsOk when `appKey` can name an application key: a valid key name that is also a
  // plain file name (no '/', not starting with '.', which marks the store's own files).
  static int CheckAppKeyName(std::string_view appKey);

  explicit CSettingsStore(std::string directory = DefaultDirectory());
  const std::string& Directory() const { return dir_; }

  // Reads application key `appKey`; a key that is not stored gives an empty document
  // (doc.Exists() false). On failure `error`, when given, says what went wrong.
  int Load(std::string_view appKey, SettingsDocument& doc, std::string* error = nullptr) const;

  // Read-modify-write of `appKey` under the lock. `change` gets the current content and
  // returns a status; anything but kSettingsOk leaves the stored file untouched, and so does
  // a change that changes nothing. A document left without its application key removes the
  // file.
  using Change = std::function<int(SettingsDocument&)>;
  int Update(std::string_view appKey, const Change& change, std::string* error = nullptr);

  // Names of the stored application keys, in case-insensitive order.
  std::vector<std::string> AppKeys() const;

  // Stored files parsed and rewritten by every store of this process so far: what a load or a
  // save costs, for measurements.
  struct FileCounts {
    std::uint64_t parses = 0;
    std::uint64_t rewrites = 0;
  };
  static FileCounts Counts();

 private:
  std::string FilePath(std::string_view fileName) const { return dir_ + "/" + std::string(fileName); }
  // The stored spelling of `appKey` when a file matches it in another case, else `appKey`.
  std::string StoredName(std::string_view appKey) const;

  std::string dir_;
};

}  // namespace korvan
