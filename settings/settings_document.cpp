/*
 * Holds every key of one application key in a single case-insensitively ordered map from full path
 * to values, the root stored under "". The Check functions apply the store's limits on names,
 * depth and text length. EqualsIgnoreCase and CaseInsensitiveLess give ASCII-only case folding for
 * both map ordering and prefix tests. Because paths sharing a prefix are neighbours in that order,
 * DeleteKey removes a subtree as one run. SubKeys derives direct children by stripping the
 * parent's prefix. CreateKey inserts every ancestor too, so the document's keys form a tree.
 */
#include "settings/settings_document.h"

#include <algorithm>

namespace korvan {
namespace {

// Goes through unsigned char so bytes above 0x7F pass unchanged whatever the sign of char.
unsigned char LowerAscii(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // A text shorter than the prefix fails before substr is called.
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

int CheckKeyName(std::string_view name) {
  if (name.empty()) return kSettingsBadName;
  if (name.size() > kMaxKeyNameLength) return kSettingsTooLong;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // The backslash separates levels; bytes below 0x20 and DEL (0x7F) are control bytes.
    if (c == '\\' || u < 0x20 || u == 0x7F) return kSettingsBadName;
  }
  return kSettingsOk;
}

int CheckValueName(std::string_view name) {
  // Any length up to the limit, including empty.
  return name.size() > kMaxValueNameLength ? kSettingsTooLong : kSettingsOk;
}

int CheckKeyDepth(std::string_view path) {
  if (path.empty()) return kSettingsOk;
  // Backslashes plus one: "A\B" is 2 levels, so 33 levels fail against kMaxKeyDepth 32.
  const auto levels = static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) + 1;
  return levels > kMaxKeyDepth ? kSettingsTooLong : kSettingsOk;
}

int CheckValueLength(const SettingsValue& value) {
  const auto* text = std::get_if<std::string>(&value);
  // A double word always passes.
  return text && text->size() > kMaxTextValueLength ? kSettingsTooLong : kSettingsOk;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  // The four-iterator equal treats different lengths as unequal.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  // A prefix sorts first: "ab" < "ABC".
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return LowerAscii(x) < LowerAscii(y); });
}

std::string_view ParentKeyPath(std::string_view path) {
  const auto cut = path.rfind('\\');
  // "A\B\C" gives "A\B", and "A" gives "".
  return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

bool SettingsDocument::HasKey(std::string_view path) const { return keys_.find(path) != keys_.end(); }

void SettingsDocument::CreateKey(std::string_view path) {
  if (HasKey(path)) return;
  // The root comes first, so a created key always has the application key above it.
  keys_.try_emplace("");
  // Inserts the part before each backslash: "A\B\C" adds "A" and "A\B", and the line below adds
  // "A\B\C".
  for (std::size_t cut = path.find('\\'); cut != std::string_view::npos; cut = path.find('\\', cut + 1)) {
    keys_.try_emplace(std::string(path.substr(0, cut)));
  }
  keys_.try_emplace(std::string(path));
}

void SettingsDocument::DeleteKey(std::string_view path) {
  if (path.empty()) {
    // Clears the root too, so Exists becomes false.
    keys_.clear();
    return;
  }
  keys_.erase(std::string(path));
  // Names sharing a prefix sit side by side in the map's order: the subtree is one run of it.
  const std::string prefix = std::string(path) + '\\';
  auto it = keys_.lower_bound(prefix);
  while (it != keys_.end() && StartsWithIgnoreCase(it->first, prefix)) it = keys_.erase(it);
}

SettingsKeyData* SettingsDocument::FindKey(std::string_view path) {
  const auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

const SettingsKeyData* SettingsDocument::FindKey(std::string_view path) const {
  const auto it = keys_.find(path);
  return it == keys_.end() ? nullptr : &it->second;
}

std::vector<std::string> SettingsDocument::SubKeys(std::string_view path) const {
  // For the root the prefix is empty, so every key is a candidate.
  const std::string prefix = path.empty() ? std::string() : std::string(path) + '\\';
  std::vector<std::string> names;
  for (const auto& [key, data] : keys_) {
    if (key.empty() || !StartsWithIgnoreCase(key, prefix)) continue;
    const std::string_view rest = std::string_view(key).substr(prefix.size());
    // Only a remainder without a backslash is a direct child: under "A", "A\B" gives "B" and
    // "A\B\C" is skipped.
    if (!rest.empty() && rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
  }
  std::sort(names.begin(), names.end(), CaseInsensitiveLess{});
  return names;
}

}  // namespace korvan
