#pragma once
// Settings of the FTP picture source, kept in the "Capture" section. A copy of the defaults is
// the selection data of the source's list item.
#include <cstdint>
#include <string>

namespace korvan {

enum class FtpRefreshType : std::uint32_t { kContinuous = 0, kAtTimes = 1 };

struct FtpImageSettings {
  std::string host;                    // "FTPHost", up to 200 characters
  std::uint32_t port = 21;             // "FTPPort", 0 ... 65535
  std::string user;                    // "FTPUser", up to 100
  std::string password;                // "FTPPassword", up to 100, stored encrypted
  bool useFirewall = false;            // "FTPFirewall"
  std::string firewallHost;            // "FTPFirewallHost", up to 200
  bool passive = false;                // "FTPPassive"
  bool disconnectAfter = false;        // "FTPDisconnect": one session per download
  std::string remoteDir;               // "FTPDir", up to 500
  std::string remoteFile = "image.jpg";  // "FTPFile", up to 100
  bool deleteAfterLoad = true;         // "FTPDelFile"
  FtpRefreshType refreshType = FtpRefreshType::kContinuous;  // "FTPType"
  std::uint32_t refreshMs = 200;       // "FTPRefresh"
  int sizeX = 320;                     // "FTPSizeX"
  int sizeY = 240;                     // "FTPSizeY"

  bool operator==(const FtpImageSettings&) const = default;
};

// Text limits, in characters, of the stored texts.
inline constexpr std::size_t kMaxFtpHost = 200;
inline constexpr std::size_t kMaxFtpUser = 100;
inline constexpr std::size_t kMaxFtpPassword = 100;
inline constexpr std::size_t kMaxFtpDir = 500;
inline constexpr std::size_t kMaxFtpFile = 100;

// False when a remote name holds a line break, which would end an FTP command early and start
// another one.
bool FtpNamesAreSafe(const FtpImageSettings& settings);

// Reads the values present; the others keep what `settings` holds. A password stored in the
// clear by an earlier installation is still taken. False when the section cannot be reached.
bool LoadFtpImageSettings(FtpImageSettings& settings);
// Writes every value, the password encrypted; false when any could not be written.
bool SaveFtpImageSettings(const FtpImageSettings& settings);

}  // namespace korvan
