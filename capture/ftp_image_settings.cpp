/*
 * Loads and saves the FTP picture source's settings in the "Capture" section: a field table covers
 * the plain values, the frame size is checked as a pair, and the password is kept as its own
 * value, encrypted with the machine key. FtpNamesAreSafe checks each text that reaches the FTP
 * session for line breaks.
 */
#include "capture/ftp_image_settings.h"

#include "capture/frame_resolutions.h"
#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "settings/settings_table.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Capture";
constexpr const char* kPasswordName = "FTPPassword";
// The cipher text of a 100-character password is about 250 digits.
constexpr std::size_t kPasswordCapacity = 1024;

// Text limits are in characters; each byte capacity is four times the limit plus one, 801 bytes
// for a 200-character host. The port is read within 0 to 65535.
constexpr SettingsField<FtpImageSettings> kFields[] = {
    TextField<&FtpImageSettings::host>("FTPHost", 4 * kMaxFtpHost + 1, kMaxFtpHost, TextUnit::kCharacters),
    NumberField<&FtpImageSettings::port>("FTPPort", 0, 65535, OutOfRange::kKeep),
    TextField<&FtpImageSettings::user>("FTPUser", 4 * kMaxFtpUser + 1, kMaxFtpUser, TextUnit::kCharacters),
    NumberField<&FtpImageSettings::useFirewall>("FTPFirewall"),
    TextField<&FtpImageSettings::firewallHost>("FTPFirewallHost", 4 * kMaxFtpHost + 1, kMaxFtpHost,
                                               TextUnit::kCharacters),
    NumberField<&FtpImageSettings::passive>("FTPPassive"),
    NumberField<&FtpImageSettings::disconnectAfter>("FTPDisconnect"),
    TextField<&FtpImageSettings::remoteDir>("FTPDir", 4 * kMaxFtpDir + 1, kMaxFtpDir, TextUnit::kCharacters),
    TextField<&FtpImageSettings::remoteFile>("FTPFile", 4 * kMaxFtpFile + 1, kMaxFtpFile, TextUnit::kCharacters),
    NumberField<&FtpImageSettings::deleteAfterLoad>("FTPDelFile"),
    ChoiceField<&FtpImageSettings::refreshType>("FTPType", 1),
    NumberField<&FtpImageSettings::refreshMs>("FTPRefresh"),
    NumberField<&FtpImageSettings::sizeX>("FTPSizeX"),
    NumberField<&FtpImageSettings::sizeY>("FTPSizeY"),
};

// Either a carriage return or a line feed counts.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

bool FtpNamesAreSafe(const FtpImageSettings& s) {
  // The password is checked too, since the session passes it to the login.
  return !HasLineBreak(s.host) && !HasLineBreak(s.user) && !HasLineBreak(s.password) &&
         !HasLineBreak(s.firewallHost) && !HasLineBreak(s.remoteDir) && !HasLineBreak(s.remoteFile);
}

bool LoadFtpImageSettings(FtpImageSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  FtpImageSettings loaded = settings;
  LoadFields<FtpImageSettings>(snapshot, kFields, loaded);
  // The width and height fall back together, as with the file source.
  if (!IsUsableFrameSize(loaded.sizeX, loaded.sizeY)) {
    loaded.sizeX = settings.sizeX;
    loaded.sizeY = settings.sizeY;
  }
  std::string stored;
  // When the value cannot be read, the caller's password is kept.
  if (snapshot.QueryString(kPasswordName, stored, kPasswordCapacity) == kSettingsOk) {
    // Text that is no cipher text under this machine's key is a password of an earlier
    // installation, which stored it in the clear.
    loaded.password = stored.empty() ? std::string() : DecryptPassword(stored, App().machineKey).value_or(stored);
    // Cut after decrypting, so a longer stored password still keeps to 100 characters.
    CutText(loaded.password, kMaxFtpPassword, TextUnit::kCharacters);
  }
  settings = std::move(loaded);
  return true;
}

bool SaveFtpImageSettings(const FtpImageSettings& settings) {
  CSettingsBatch batch = SaveFields<FtpImageSettings>(kFields, settings);
  // An empty password is stored empty rather than encrypted, matching Load, which does not decrypt
  // an empty value.
  batch.SetString(kPasswordName,
                  settings.password.empty() ? std::string() : EncryptPassword(settings.password, App().machineKey));
  // The password is in the same batch as the fields, so all values go out in one section write.
  return WriteSettingsSection(App().appTitle, kSection, batch) == kSettingsOk;
}

}  // namespace korvan
