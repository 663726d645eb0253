#pragma once
// What remote clients did with the web server, one line per access: collected in memory by the
// connection threads (which never wait for the disk) and appended by the station's timer to a
// text file per day. The settings are the "WWWEvent*" values of section "HttpServer".
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "settings/settings_table.h"
#include "web/http_request.h"

namespace korvan {

inline constexpr std::size_t kMaxWebLogDirectoryLength = 1023;

// "<station directory>web/logs/", with "cam<n>/" added for a camera instance. Ends in '/'.
std::string DefaultWebLogDirectory();

struct WebAccessLogSettings {
  std::string directory = DefaultWebLogDirectory();  // "WWWEventDir", ends in '/'
  bool enabled = false;                              // "WWWEventEnable"
  bool logHtml = false;                              // "WWWEventLogHtml"
  bool logJpg = false;                               // "WWWEventLogJPG"
  bool logSystem = false;                            // "WWWEventLogSys"
  bool logOther = false;                             // "WWWEventLogOther"
  bool logError = false;                             // "WWWEventLogError"

  bool operator==(const WebAccessLogSettings&) const = default;
};

std::span<const SettingsField<WebAccessLogSettings>> WebAccessLogSettingsFields();
// Reads the values present; false when the section cannot be reached.
bool LoadWebAccessLogSettings(WebAccessLogSettings& settings);
// Writes the seven values; the other values of the section stay as they are.
bool SaveWebAccessLogSettings(const WebAccessLogSettings& settings);

// The kinds of access, with the letter each line starts with.
enum class WebAccessKind {
  kOther = 0,   // "O"
  kHtml = 1,    // "H"
  kJpg = 2,     // "J"
  kSystem = 3,  // "S": remote commands carried out and logins
  kError = 4,   // "E": refused and failed requests
};

class CWebAccessLog {
 public:
  // Lines kept while the day file cannot be written; further lines are counted and dropped.
  static constexpr std::size_t kDefaultMaxPendingBytes = 1024 * 1024;

  // Puts the session's start line into the pending lines.
  explicit CWebAccessLog(const IClock& clock = SystemClock(),
                         std::size_t maxPendingBytes = kDefaultMaxPendingBytes);

  // Takes effect for the next line.
  void SetSettings(const WebAccessLogSettings& settings);
  WebAccessLogSettings Settings() const;

  // Adds one line when logging is enabled for `kind`; an empty query gives the short line.
  // False when nothing was added.
  bool LogAccess(const PeerAddress& peer, WebAccessKind kind, std::string_view text, std::string_view query);
  // Adds the session's stop line; the station flushes once more after it.
  void EndSession();
  // Appends the pending lines to today's file ("<directory>YYMMDD.txt"). When the file cannot be
  // written they stay pending for the next try, and false is returned.
  bool Flush();

  // The lines not yet written.
  std::string Pending() const;

 private:
  void Append(std::string line);
  std::string Now() const;

  const IClock& clock_;
  const std::size_t maxPendingBytes_;
  // Keeps two flushes from writing the same day file at once.
  std::mutex flushMutex_;
  mutable std::mutex mutex_;
  WebAccessLogSettings settings_;
  std::string pending_;
  std::uint64_t droppedLines_ = 0;
};

}  // namespace korvan
