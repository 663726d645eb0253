/*
 * Maps each password kind to its field, settings section and value name, and moves passwords
 * between StationPasswords and the settings store through the machine-key cipher. LoadPasswords
 * clears and refills all four in turn. SavePassword encrypts one password and writes it alone.
 */
#include "station/passwords.h"

#include <array>
#include <optional>

#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "settings/settings_snapshot.h"
#include "station/preferences.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

// A stored password is read with room for 200 characters and its NUL.
constexpr std::size_t kStoredCapacity = 201;
// Only the DTMF password lives here; the other three use kPreferencesSection.
constexpr const char* kAlarmSection = "Alarm";

constexpr std::array<PasswordKind, 4> kAllKinds = {PasswordKind::kShell, PasswordKind::kNetwork,
                                                   PasswordKind::kImage, PasswordKind::kDtmf};

}  // namespace

std::string& StationPasswords::Of(PasswordKind kind) {
  switch (kind) {
    case PasswordKind::kShell: return shell;
    case PasswordKind::kNetwork: return network;
    case PasswordKind::kImage: return image;
    // kDtmf breaks to the return below, so every path returns a field and any other enum value
    // also maps to dtmf.
    case PasswordKind::kDtmf: break;
  }
  return dtmf;
}

const std::string& StationPasswords::Of(PasswordKind kind) const {
  // Reuses the non-const mapping so the two overloads cannot disagree.
  return const_cast<StationPasswords&>(*this).Of(kind);
}

const char* PasswordSection(PasswordKind kind) {
  return kind == PasswordKind::kDtmf ? kAlarmSection : kPreferencesSection;
}

const char* PasswordValueName(PasswordKind kind) {
  switch (kind) {
    case PasswordKind::kShell: return "ShellPswd";
    case PasswordKind::kNetwork: return "NetworkPswd";
    case PasswordKind::kImage: return "ImagePswd";
    case PasswordKind::kDtmf: break;
  }
  // Same layout as Of: DTMF and any unlisted value fall through to the last name.
  return "TAPIDTFMPswd";
}

void LoadPasswords(StationPasswords& passwords) {
  for (PasswordKind kind : kAllKinds) {
    std::string& password = passwords.Of(kind);
    // Cleared first, so a failure at any later step leaves this password empty instead of keeping
    // an earlier value.
    password.clear();
    CSettingsKey key;
    if (OpenSettingsSection(key, App().appTitle, PasswordSection(kind)) != kSettingsOk) continue;
    std::string stored;
    if (!LoadString(key, PasswordValueName(kind), stored, kStoredCapacity)) continue;
    const std::optional<std::string> clear = DecryptPassword(stored, App().machineKey);
    // An undecryptable value (nullopt) or one longer than kMaxPasswordLength is dropped; a
    // decrypted text of 41 characters stays empty.
    if (clear && clear->size() <= kMaxPasswordLength) password = *clear;
  }
}

bool SavePassword(PasswordKind kind, const std::string& password) {
  const std::string stored = EncryptPassword(password, App().machineKey);
  if (stored.empty()) return false;  // no usable machine key: nothing is stored in the clear
  CSettingsBatch batch;
  batch.SetString(PasswordValueName(kind), stored);
  // Only the store is written; the caller's StationPasswords is left for it to update.
  return WriteSettingsSection(App().appTitle, PasswordSection(kind), batch) == kSettingsOk;
}

}  // namespace korvan
