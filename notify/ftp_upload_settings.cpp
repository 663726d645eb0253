/*
 * Holds the alarm upload's stored settings and the helpers that the upload session and channel
 * use. A table maps each member to its stored name and limits; loading and saving run that table
 * through the settings section and handle the password apart, so that it passes through the
 * machine-keyed cipher. RemoteDirectoryPath and UploadTextsAreSafe prepare values before they
 * reach an FTP URL, login or command, and the two fixed names are built from the camera suffix.
 */
#include "notify/ftp_upload_settings.h"

#include "platform/password_cipher.h"
#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"

namespace korvan {
namespace {

constexpr const char* kSection = "Alarm";
// The password is kept out of kFields and read and written apart, so that only its cipher text is
// stored.
constexpr const char* kPasswordName = "FTPPasswd";
// The cipher text of a 40-character password is 96 digits; anything far longer is no password.
constexpr std::size_t kPasswordCapacity = 1024;

// Stored texts may take up to four bytes per character.
constexpr std::size_t Capacity(std::size_t characters) { return 4 * characters + 1; }

// Text entries get a byte capacity from Capacity and a limit in characters: a 150-character host
// may take 4 * 150 + 1 = 601 bytes.
constexpr SettingsField<FtpUploadSettings> kFields[] = {
    NumberField<&FtpUploadSettings::service>("FTPService"),
    TextField<&FtpUploadSettings::host>("FTPServer", Capacity(kMaxUploadHost), kMaxUploadHost,
                                        TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::port>("FTPPort", kMinUploadPort, kMaxUploadPort, OutOfRange::kKeep),
    TextField<&FtpUploadSettings::user>("FTPUser", Capacity(kMaxUploadUser), kMaxUploadUser,
                                        TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::passive>("FTPPassive"),
    NumberField<&FtpUploadSettings::useFirewall>("FTPPROXY"),
    TextField<&FtpUploadSettings::proxyServer>("FTPProxyServer", Capacity(kMaxUploadHost), kMaxUploadHost,
                                               TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::uploadJpegs>("FTPUploadJPGs"),
    TextField<&FtpUploadSettings::jpegDir>("FTPDirJPG", Capacity(kMaxUploadDirectory), kMaxUploadDirectory,
                                           TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::uploadEvents>("FTPUploadEvents"),
    TextField<&FtpUploadSettings::webDir>("FTPDirWeb", Capacity(kMaxUploadDirectory), kMaxUploadDirectory,
                                          TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::removeFirst>("FTPRemove"),
    NumberField<&FtpUploadSettings::continuous>("FTPCont"),
    NumberField<&FtpUploadSettings::continuousMs>("FTPContTime", kMinUploadIntervalMs, kMaxUploadIntervalMs),
    NumberField<&FtpUploadSettings::sameName>("FTPSame"),
    TextField<&FtpUploadSettings::sameNameText>("FTPSameName", Capacity(kMaxUploadSameName), kMaxUploadSameName,
                                                TextUnit::kCharacters),
    NumberField<&FtpUploadSettings::series>("FTPSeries"),
    NumberField<&FtpUploadSettings::seriesSize>("FTPSeriesSize", kMinUploadSeries, kMaxUploadSeries),
    NumberField<&FtpUploadSettings::secure>("FTPSecure"),
    TextField<&FtpUploadSettings::caFile>("FTPCAFile", Capacity(kMaxUploadCaFile), kMaxUploadCaFile,
                                          TextUnit::kCharacters),
};

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

std::string DefaultUploadSameName() { return ResolveCameraSuffix("kv_live#_CAM.jpg"); }

std::string UploadTemporaryName() { return ResolveCameraSuffix("kv_live#_CAM.tmp"); }

std::span<const SettingsField<FtpUploadSettings>> FtpUploadSettingsFields() { return kFields; }

bool UploadTextsAreSafe(const FtpUploadSettings& s) {
  // Every text of the settings is checked, the password among them, since each reaches the login,
  // a URL or a command.
  for (const std::string* text : {&s.host, &s.user, &s.password, &s.proxyServer, &s.jpegDir, &s.webDir,
                                  &s.sameNameText, &s.caFile}) {
    if (HasLineBreak(*text)) return false;
  }
  return true;
}

std::string RemoteDirectoryPath(const std::string& directory) {
  std::string path;
  bool fromRoot = false;
  std::string segment;
  auto flush = [&] {
    if (segment.empty()) return;
    if (!path.empty()) path += '/';
    path += segment;
    segment.clear();
  };
  // Example: \pics//cam1/ turns its backslash into a slash at index 0, which marks the root, skips
  // the empty segment between the two slashes and drops the trailing one, giving "/pics/cam1".
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const char c = directory[i] == '\\' ? '/' : directory[i];
    if (c == '/') {
      // Only a separator at the very start marks a path from the root, so "x//y" stays relative as
      // "x/y".
      if (i == 0) fromRoot = true;
      flush();
    } else {
      segment += c;
    }
  }
  // The last segment has no slash after it to flush it.
  flush();
  return fromRoot ? "/" + path : path;
}

bool LoadFtpUploadSettings(FtpUploadSettings& settings) {
  CSettingsSnapshot snapshot;
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, true) != kSettingsOk) return false;
  LoadFields(snapshot, FtpUploadSettingsFields(), settings);
  std::string stored;
  // When no password is stored, the one already in `settings` is kept. An empty cipher text is not
  // decrypted, and a failed decryption gives an empty password before the 40-character cut.
  if (snapshot.QueryString(kPasswordName, stored, kPasswordCapacity) == kSettingsOk) {
    settings.password = stored.empty() ? std::string() : DecryptPassword(stored, App().machineKey).value_or("");
    CutText(settings.password, kMaxUploadPassword, TextUnit::kCharacters);
  }
  return true;
}

bool SaveFtpUploadSettings(const FtpUploadSettings& settings) {
  CSettingsBatch batch = SaveFields(FtpUploadSettingsFields(), settings);
  // The password goes into the same batch as the fields, so the section is rewritten only once.
  batch.SetString(kPasswordName, EncryptPassword(settings.password, App().machineKey));
  return WriteSettingsSection(App().appTitle, kSection, batch) == kSettingsOk;
}

}  // namespace korvan
