/*
 * Implements a registry-like key handle over the settings store. A handle's position is a Location
 * that descends from the current-user root through two fixed levels to an application key and a
 * backslash-joined subpath. Resolve walks a relative name from a handle's position, checking each
 * level. Create and Open resolve from a parent and adopt the result only once the store step
 * succeeds. Each operation builds a CSettingsStore for the handle's directory and loads or updates
 * that application key's whole document, and nothing is cached between calls, so every call sees
 * the stored file. Values exist only at the application-key level; the fixed levels list their one
 * fixed child and refuse writes.
 */
#include "settings/settings_key.h"

#include <algorithm>
#include <utility>

#include "settings/settings_store.h"

namespace korvan {
namespace {

// The fixed names of the two levels between the current-user root and the application keys.
constexpr std::string_view kSoftwareName = "Software";
constexpr std::string_view kVendorName = "Quendra";

}  // namespace

const CSettingsKey& CSettingsKey::CurrentUser() {
  // One shared root at the current-user level, the parent that first Create or Open calls start
  // from.
  static const CSettingsKey root(Level::kCurrentUser);
  return root;
}

void CSettingsKey::Take(Location where) {
  level_ = where.level;
  dir_ = std::move(where.dir);
  appKey_ = std::move(where.appKey);
  subPath_ = std::move(where.subPath);
}

int CSettingsKey::Close() {
  if (!IsOpen()) return kSettingsNotOpen;
  // A default Location is what Close leaves in the handle.
  Take(Location{});
  return kSettingsOk;
}

// outside marks a name that leaves the fixed levels; Create turns that into access denied while
// Open returns not found.
int CSettingsKey::Resolve(std::string_view name, Location& where, bool& outside) const {
  outside = false;
  where = Here();
  if (where.level == Level::kNone) return kSettingsNotOpen;
  if (name.empty()) return kSettingsOk;  // the key itself, as the registry does
  // The directory is taken from the store's default only at the root; handles opened below it keep
  // the directory they were opened with.
  if (where.level == Level::kCurrentUser) where.dir = CSettingsStore::DefaultDirectory();
  // Levels below the application key, counted as they come so a long name costs one pass.
  std::size_t depth = where.subPath.empty() ? 0 : std::count(where.subPath.begin(), where.subPath.end(), '\\') + 1;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('\\', start);
    // For the last level end is npos, and substr clamps to the rest of the name.
    const std::string_view level = name.substr(start, end - start);
    // Every level is checked, so "A\\B" or a trailing backslash yields an empty level and
    // kSettingsBadName.
    if (const int rc = CheckKeyName(level); rc != kSettingsOk) return rc;
    switch (where.level) {
      case Level::kCurrentUser:
      case Level::kSoftware: {
        // true means the level expected next is the Software name, false the vendor name.
        const bool software = where.level == Level::kCurrentUser;
        if (!EqualsIgnoreCase(level, software ? kSoftwareName : kVendorName)) {
          outside = true;
          return kSettingsNotFound;
        }
        where.level = software ? Level::kSoftware : Level::kVendor;
        break;
      }
      case Level::kVendor:
        if (const int rc = CSettingsStore::CheckAppKeyName(level); rc != kSettingsOk) return rc;
        where.level = Level::kAppKey;
        where.appKey = level;
        break;
      case Level::kAppKey:
        if (!where.subPath.empty()) where.subPath += '\\';
        where.subPath += level;
        // Example: opened at "A\B" (depth 2), a name 31 levels deep fails at its 31st level, depth
        // 33 > 32.
        if (++depth > kMaxKeyDepth) return kSettingsTooLong;
        break;
      case Level::kNone:
        return kSettingsNotOpen;
    }
    if (end == std::string_view::npos) return kSettingsOk;
    start = end + 1;
  }
}

int CSettingsKey::Create(const CSettingsKey& parent, std::string_view name) {
  return Create(parent, name, CSettingsBatch());
}

int CSettingsKey::Create(const CSettingsKey& parent, std::string_view name, const CSettingsBatch& batch) {
  Location where;
  bool outside = false;
  // Resolved before Close, so a parent that is this same handle is read while its location is
  // still intact; from here on a failure leaves this handle closed.
  const int rc = parent.Resolve(name, where, outside);
  Close();
  if (rc != kSettingsOk) return outside ? kSettingsAccessDenied : rc;
  if (where.level == Level::kAppKey) {
    // A failing batch returns its code before the store is touched.
    if (const int checked = batch.Check(); checked != kSettingsOk) return checked;
    CSettingsStore store(where.dir);
    // An existing key is kept: batch values replace those of the same name and the others stay.
    const int saved = store.Update(where.appKey, [&](SettingsDocument& doc) {
      doc.CreateKey(where.subPath);
      // Not null, since CreateKey has just made the key.
      auto& values = doc.FindKey(where.subPath)->values;
      for (const auto& [valueName, value] : batch.Values().values) values.insert_or_assign(valueName, value);
      return kSettingsOk;
    });
    if (saved != kSettingsOk) return saved;
  } else if (!batch.Values().values.empty()) {
    return kSettingsAccessDenied;  // the fixed levels hold no values
  }
  // The handle takes its new position only after the write succeeded.
  Take(std::move(where));
  return kSettingsOk;
}

int CSettingsKey::Open(const CSettingsKey& parent, std::string_view name) {
  CSettingsSnapshot ignored;
  return Open(parent, name, ignored);
}

int CSettingsKey::Open(const CSettingsKey& parent, std::string_view name, CSettingsSnapshot& snapshot) {
  Location where;
  bool outside = false;
  const int rc = parent.Resolve(name, where, outside);
  Close();
  if (rc != kSettingsOk) return rc;
  // A failure after this point leaves an empty snapshot; a failure before it leaves the caller's
  // snapshot untouched.
  snapshot = CSettingsSnapshot();
  // The fixed levels hold no values, so their snapshot stays empty.
  if (where.level == Level::kAppKey) {
    SettingsDocument doc;
    if (const int loaded = CSettingsStore(where.dir).Load(where.appKey, doc); loaded != kSettingsOk) return loaded;
    const SettingsKeyData* key = doc.FindKey(where.subPath);
    if (!key) return kSettingsNotFound;
    // Built from the same load that confirmed the key, so opening and reading values costs one
    // load.
    snapshot = CSettingsSnapshot(*key, where.subPath);
  }
  Take(std::move(where));
  return kSettingsOk;
}

int CSettingsKey::DeleteSubKey(std::string_view name) { return DeleteKeyAt(name, true); }

int CSettingsKey::DeleteTree(std::string_view name) { return DeleteKeyAt(name, false); }

int CSettingsKey::DeleteKeyAt(std::string_view name, bool onlyWithoutSubkeys) {
  // Resolve maps "" to this key itself, so without this check a handle could delete the key it
  // stands on.
  if (name.empty()) return kSettingsBadName;
  Location where;
  bool outside = false;
  if (const int rc = Resolve(name, where, outside); rc != kSettingsOk) return rc;
  // The fixed levels cannot go.
  if (where.level != Level::kAppKey) return kSettingsAccessDenied;
  // The whole subtree lives in one file: it goes in one write, whatever its depth.
  return CSettingsStore(where.dir).Update(where.appKey, [&](SettingsDocument& doc) {
    if (!doc.HasKey(where.subPath)) return kSettingsNotFound;
    // DeleteSubKey refuses a key with subkeys; DeleteTree (false) removes them along with it.
    if (onlyWithoutSubkeys && !doc.SubKeys(where.subPath).empty()) return kSettingsHasSubkeys;
    doc.DeleteKey(where.subPath);
    return kSettingsOk;
  });
}

// Builds the whole list of names on every call and returns the one at index.
int CSettingsKey::EnumKey(std::uint32_t index, std::string& name) const {
  std::vector<std::string> names;
  switch (level_) {
    case Level::kNone:
      return kSettingsNotOpen;
    case Level::kCurrentUser:
      names.emplace_back(kSoftwareName);
      break;
    case Level::kSoftware:
      names.emplace_back(kVendorName);
      break;
    case Level::kVendor:
      names = CSettingsStore(dir_).AppKeys();
      break;
    case Level::kAppKey: {
      SettingsDocument doc;
      if (const int rc = CSettingsStore(dir_).Load(appKey_, doc); rc != kSettingsOk) return rc;
      if (!doc.HasKey(subPath_)) return kSettingsNotFound;
      names = doc.SubKeys(subPath_);
      break;
    }
  }
  // At the Software level index 0 yields the vendor name and index 1 kSettingsNoMoreItems.
  if (index >= names.size()) return kSettingsNoMoreItems;
  name = std::move(names[index]);
  return kSettingsOk;
}

int CSettingsKey::WriteValue(std::string_view name, SettingsValue value) {
  if (!IsOpen()) return kSettingsNotOpen;
  if (level_ != Level::kAppKey) return kSettingsAccessDenied;
  if (const int rc = CheckValueName(name); rc != kSettingsOk) return rc;
  if (const int rc = CheckValueLength(value); rc != kSettingsOk) return rc;
  // The key is looked up again in the current file, so a key deleted since this handle was opened
  // gives kSettingsNotFound.
  return CSettingsStore(dir_).Update(appKey_, [&](SettingsDocument& doc) {
    SettingsKeyData* key = doc.FindKey(subPath_);
    if (!key) return kSettingsNotFound;
    // On an existing name insert_or_assign keeps the map key, so writing "PORT" over "Port" keeps
    // the spelling "Port"; the value's type may change.
    key->values.insert_or_assign(std::string(name), std::move(value));
    return kSettingsOk;
  });
}

int CSettingsKey::SetDword(std::string_view name, std::uint32_t value) {
  return WriteValue(name, SettingsValue(value));
}

int CSettingsKey::SetString(std::string_view name, std::string_view text) {
  return WriteValue(name, SettingsValue(std::string(text)));
}

int CSettingsKey::DeleteValue(std::string_view name) {
  if (!IsOpen()) return kSettingsNotOpen;
  // At the fixed levels there is no value to delete, reported as not found rather than denied.
  if (level_ != Level::kAppKey) return kSettingsNotFound;
  return CSettingsStore(dir_).Update(appKey_, [&](SettingsDocument& doc) {
    SettingsKeyData* key = doc.FindKey(subPath_);
    if (!key) return kSettingsNotFound;
    // find uses the map's case-insensitive comparison.
    const auto it = key->values.find(name);
    if (it == key->values.end()) return kSettingsNotFound;
    key->values.erase(it);
    return kSettingsOk;
  });
}

// Loads the whole file on each call; each Query below does so too, so several values are read with
// one load through a single snapshot.
int CSettingsKey::ReadValues(CSettingsSnapshot& snapshot) const {
  if (!IsOpen()) return kSettingsNotOpen;
  if (level_ != Level::kAppKey) return kSettingsNotFound;
  SettingsDocument doc;
  if (const int rc = CSettingsStore(dir_).Load(appKey_, doc); rc != kSettingsOk) return rc;
  const SettingsKeyData* key = doc.FindKey(subPath_);
  if (!key) return kSettingsNotFound;
  snapshot = CSettingsSnapshot(*key, subPath_);
  return kSettingsOk;
}

int CSettingsKey::QueryDword(std::string_view name, std::uint32_t& value) const {
  CSettingsSnapshot snapshot;
  if (const int rc = ReadValues(snapshot); rc != kSettingsOk) return rc;
  return snapshot.QueryDword(name, value);
}

// The snapshot applies capacity and reports the outcome.
int CSettingsKey::QueryString(std::string_view name, std::string& text, std::size_t capacity) const {
  CSettingsSnapshot snapshot;
  if (const int rc = ReadValues(snapshot); rc != kSettingsOk) return rc;
  return snapshot.QueryString(name, text, capacity);
}

int CSettingsKey::QueryString(std::string_view name, char* buffer, std::size_t capacity) const {
  CSettingsSnapshot snapshot;
  if (const int rc = ReadValues(snapshot); rc != kSettingsOk) return rc;
  return snapshot.QueryString(name, buffer, capacity);
}

}  // namespace korvan
