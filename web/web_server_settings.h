#pragma once
// The web server's settings, section "HttpServer": the port and the address listened on, the
// live picture kept in memory and written to a file, the quality of the live and event
// pictures, the live stream's frame rate, the size of the reply pieces and whether the archives
// are published. The web root and its start page are fixed:
// "web/" in the station directory and "index.html".
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings_table.h"

namespace korvan {

// Longest live picture path kept; "SameName" is read into 1024 bytes with the terminating NUL.
inline constexpr std::size_t kMaxLivePathLength = 1023;

inline constexpr std::uint32_t kMaxWebPort = 32768;
inline constexpr std::uint32_t kMinWebJpegQuality = 10;
inline constexpr std::uint32_t kMaxWebJpegQuality = 100;
inline constexpr std::uint32_t kMinChunkSize = 512;
inline constexpr std::uint32_t kMaxChunkSize = 65536;
inline constexpr std::uint32_t kMinStreamFps = 1;
inline constexpr std::uint32_t kMaxStreamFps = 30;
// Longest bind address kept; an IPv4 address needs 15 characters.
inline constexpr std::size_t kMaxBindAddressLength = 63;
// The dialog's largest refresh: 20000 seconds and 20000 milliseconds.
inline constexpr std::uint32_t kMaxWebRefreshMs = 20000u * 1000u + 20000u;

// "<station directory>web/": the directory the web server serves, the event list and the event
// pictures live in. Ends in '/'.
std::string WebRootDirectory();
// "<station directory>web/kv_live_cam<n>.jpg": the live picture file unless "SameName" says
// otherwise. The name below the station directory is lower case.
std::string DefaultLivePicturePath();

struct WebServerSettings {
  std::string livePath = DefaultLivePicturePath();  // "SameName"
  bool saveFile = false;                            // "SaveFile": also write the live picture
  std::uint32_t port = 80;                          // "Port"
  bool webCam = true;                               // "WebCam": keep the live picture in memory
  std::uint32_t refreshMs = 15000;                  // "WebRefreshSpeed"
  std::uint32_t jpegQuality = 50;                   // "WebJpegQuality": live and event pictures
  std::uint32_t chunkSize = 1024;                   // "ChunkSize": one piece of a reply
  bool pubArchived = true;                          // "PubArchived": publish the archives
  std::string bindAddress;                          // "BindAddress": "" listens on all addresses
  std::uint32_t streamMaxFps = 10;                  // "StreamMaxFps": live stream frame rate cap
  std::string webRoot = WebRootDirectory();         // not stored
  std::string defaultDocument = "index.html";       // not stored

  bool operator==(const WebServerSettings&) const = default;
};

// The section's stored names with their ranges.
std::span<const SettingsField<WebServerSettings>> WebServerSettingsFields();

// Reads the values that are present; a number outside its range keeps what `settings` holds.
// False when the section cannot be reached.
bool LoadWebServerSettings(WebServerSettings& settings);
// True for "" (every address) and for a dotted IPv4 address such as "127.0.0.1".
bool IsValidBindAddress(const std::string& address);

// Writes the stored values in one rewrite of the file.
bool SaveWebServerSettings(const WebServerSettings& settings);

}  // namespace korvan
