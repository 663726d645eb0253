#pragma once
// The alarm upload's settings, kept in the "Alarm" section beside the sequencer's own values:
// the server and its login, which files go to which remote directory, and the continuous upload
// of the newest picture. Beyond the plain protocol the upload can require TLS on the control and
// data connections (explicit "AUTH TLS"), checking the server's certificate against the system's
// authorities and, for a server with a certificate of its own, one more authority file. With
// TLS the data connections are passive whatever "FTPPassive" says.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_table.h"

namespace korvan {

// Text limits, in characters.
inline constexpr std::size_t kMaxUploadHost = 150;
inline constexpr std::size_t kMaxUploadUser = 40;
inline constexpr std::size_t kMaxUploadPassword = 40;
inline constexpr std::size_t kMaxUploadDirectory = 1024;
inline constexpr std::size_t kMaxUploadSameName = 40;
inline constexpr std::size_t kMaxUploadCaFile = 1024;

inline constexpr std::uint32_t kMinUploadPort = 1;
inline constexpr std::uint32_t kMaxUploadPort = 65535;
inline constexpr std::uint32_t kMinUploadIntervalMs = 1;
inline constexpr std::uint32_t kMaxUploadIntervalMs = 200000;
inline constexpr std::uint32_t kMinUploadSeries = 1;
inline constexpr std::uint32_t kMaxUploadSeries = 1000;

// "kv_live<suffix>.jpg": the fixed remote name of continuous uploading unless set otherwise.
std::string DefaultUploadSameName();
// "kv_live<suffix>.tmp": the name a continuous picture is stored under before it replaces the
// fixed one.
std::string UploadTemporaryName();

struct FtpUploadSettings {
  bool service = false;                 // "FTPService": the channel's switch
  std::string host;                     // "FTPServer"
  std::uint32_t port = 21;              // "FTPPort"
  std::string user;                     // "FTPUser"
  std::string password;                 // "FTPPasswd", stored encrypted
  bool passive = false;                 // "FTPPassive"
  bool useFirewall = false;             // "FTPPROXY"
  std::string proxyServer;              // "FTPProxyServer"
  bool uploadJpegs = true;              // "FTPUploadJPGs": the alarm's archive pictures
  std::string jpegDir;                  // "FTPDirJPG"
  bool uploadEvents = true;             // "FTPUploadEvents": the web page and event pictures
  std::string webDir;                   // "FTPDirWeb"
  bool removeFirst = false;             // "FTPRemove": empty the remote directories first
  bool continuous = false;              // "FTPCont"
  std::uint32_t continuousMs = 2000;    // "FTPContTime"
  bool sameName = false;                // "FTPSame"
  std::string sameNameText = DefaultUploadSameName();  // "FTPSameName"
  bool series = false;                  // "FTPSeries": only the newest pictures of the alarm
  std::uint32_t seriesSize = 10;        // "FTPSeriesSize"
  bool secure = false;                  // "FTPSecure": TLS required, certificate verified
  std::string caFile;                   // "FTPCAFile": one more trusted authority, may be empty

  bool operator==(const FtpUploadSettings&) const = default;
};

// The stored names with their ranges and limits (the password is stored apart, encrypted).
std::span<const SettingsField<FtpUploadSettings>> FtpUploadSettingsFields();

// False when a text that goes into an FTP command or a login holds a line break, which would
// end the command early and start another.
bool UploadTextsAreSafe(const FtpUploadSettings& settings);

// A remote directory as the server is given it: "\" taken as "/", no empty segments, no "/" at
// the end; a leading "/" kept (a path from the server's root). Empty for the login directory.
std::string RemoteDirectoryPath(const std::string& directory);

// Reads the values present; the others keep what `settings` holds. A stored password that does
// not decrypt under this machine's key reads as empty. False when the section cannot be reached.
bool LoadFtpUploadSettings(FtpUploadSettings& settings);
// Writes every value, the password encrypted, in one rewrite of the section.
bool SaveFtpUploadSettings(const FtpUploadSettings& settings);

}  // namespace korvan
