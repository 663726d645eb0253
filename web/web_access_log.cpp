/*
 * Keeps the web access log. Its settings load and save through the HttpServer section's field
 * table; connection threads append filtered, sanitised lines to an in-memory buffer, and Flush
 * moves that buffer to a file per day. mutex_ guards the settings, the buffer and the dropped-line
 * count, while flushMutex_ serialises whole flushes so the slow file work runs outside mutex_.
 * Lines beyond the byte limit are counted instead of kept, and a later successful flush writes
 * that count as a note.
 */
#include "web/web_access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "settings/settings_section.h"
#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "support/printable_line.h"

namespace korvan {
namespace {

constexpr const char* kSection = "HttpServer";

std::string GetDirectory(const WebAccessLogSettings& settings) { return settings.directory; }

// An empty directory keeps the one in use; a missing final '/' is added.
bool SetDirectory(WebAccessLogSettings& settings, std::string&& directory) {
  if (directory.empty()) return false;
  if (directory.back() != '/') directory.push_back('/');
  settings.directory = std::move(directory);
  return true;
}

// The directory goes through GetDirectory and SetDirectory, so a loaded empty value keeps the
// current directory and a loaded one gains its trailing '/'.
constexpr SettingsField<WebAccessLogSettings> kFields[] = {
    TextFieldOf<WebAccessLogSettings>("WWWEventDir", kMaxWebLogDirectoryLength + 1, &GetDirectory, &SetDirectory),
    NumberField<&WebAccessLogSettings::enabled>("WWWEventEnable"),
    NumberField<&WebAccessLogSettings::logHtml>("WWWEventLogHtml"),
    NumberField<&WebAccessLogSettings::logJpg>("WWWEventLogJPG"),
    NumberField<&WebAccessLogSettings::logSystem>("WWWEventLogSys"),
    NumberField<&WebAccessLogSettings::logOther>("WWWEventLogOther"),
    NumberField<&WebAccessLogSettings::logError>("WWWEventLogError"),
};

constexpr const char* kSessionStars = "*********************";

bool KindEnabled(const WebAccessLogSettings& settings, WebAccessKind kind) {
  switch (kind) {
    case WebAccessKind::kOther: return settings.logOther;
    case WebAccessKind::kHtml: return settings.logHtml;
    case WebAccessKind::kJpg: return settings.logJpg;
    case WebAccessKind::kSystem: return settings.logSystem;
    case WebAccessKind::kError: return settings.logError;
  }
  // Reached only for a value outside the enum; such lines are not logged.
  return false;
}

const char* KindLetter(WebAccessKind kind) {
  switch (kind) {
    case WebAccessKind::kOther: return "O";
    case WebAccessKind::kHtml: return "H";
    case WebAccessKind::kJpg: return "J";
    case WebAccessKind::kSystem: return "S";
    case WebAccessKind::kError: return "E";
  }
  return "O";
}

// Loops because write may take only part of the bytes; an interrupted call is retried, and any
// other error gives false with an unknown amount already written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

// Directory names are lower case, the camera's part included ("web/logs/cam2/"); the station
// makes this directory at start-up, so the log and the station name the same one.
std::string DefaultWebLogDirectory() {
  std::string name = ResolveCameraSuffix("web/logs/#/CAM");
  // Goes through unsigned char because tolower on a negative char value is undefined.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return GetAppDir() + name;
}

std::span<const SettingsField<WebAccessLogSettings>> WebAccessLogSettingsFields() { return kFields; }

bool LoadWebAccessLogSettings(WebAccessLogSettings& settings) {
  CSettingsSnapshot snapshot;
  // A section that cannot be read leaves the settings untouched.
  if (ReadSettingsSection(App().appTitle, kSection, snapshot, false) != kSettingsOk) return false;
  LoadFields(snapshot, WebAccessLogSettingsFields(), settings);
  return true;
}

bool SaveWebAccessLogSettings(const WebAccessLogSettings& settings) {
  return WriteSettingsSection(App().appTitle, kSection, SaveFields(WebAccessLogSettingsFields(), settings)) ==
         kSettingsOk;
}

CWebAccessLog::CWebAccessLog(const IClock& clock, std::size_t maxPendingBytes)
    : clock_(clock), maxPendingBytes_(maxPendingBytes) {
  // The start line is pending from construction, so the first flush writes it even if no access
  // was logged.
  pending_ = std::string(kSessionStars) + " Start session at " + Now() + " " + kSessionStars + "\r\n";
}

void CWebAccessLog::SetSettings(const WebAccessLogSettings& settings) {
  std::lock_guard lock(mutex_);
  settings_ = settings;
}

WebAccessLogSettings CWebAccessLog::Settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

std::string CWebAccessLog::Now() const {
  const LocalDateTime now = clock_.LocalNow();
  char text[64];
  // Day comes before month here, unlike the status text.
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", now.date.day, now.date.month, now.date.year,
                now.hour, now.minute, now.second);
  return text;
}

bool CWebAccessLog::LogAccess(const PeerAddress& peer, WebAccessKind kind, std::string_view text,
                              std::string_view query) {
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock, which is then released so the line is built without holding it; a
    // settings change made meanwhile does not stop this line.
    if (!settings_.enabled || !KindEnabled(settings_, kind)) return false;
  }
  std::string line = std::string(KindLetter(kind)) + " " + Now() + "  " + peer.AddressText() + ": ";
  // What a client sent can neither forge further lines nor steer a terminal showing the file.
  line.append(PrintableLine(text));
  line.append(query.empty() ? " " : "  ");
  line.append(PrintableLine(query));
  line.append("\r\n");
  std::lock_guard lock(mutex_);
  // With the 1 MiB default, a 100-byte line is refused once 1048477 or more bytes are pending; the
  // count appears after the next successful flush.
  if (pending_.size() + line.size() > maxPendingBytes_) {
    ++droppedLines_;
    return false;
  }
  pending_ += line;
  return true;
}

void CWebAccessLog::EndSession() {
  const std::string line = std::string(kSessionStars) + " Stop session at " + Now() + " " + kSessionStars + "\r\n";
  std::lock_guard lock(mutex_);
  // Not checked against the byte limit or the settings, so the stop line is kept even when logging
  // is off or the buffer is full.
  pending_ += line;
}

bool CWebAccessLog::Flush() {
  std::lock_guard flushing(flushMutex_);
  std::string lines;
  std::string directory;
  std::uint64_t dropped = 0;
  {
    std::lock_guard lock(mutex_);
    // Nothing to write and nothing dropped: no file is opened.
    if (pending_.empty() && droppedLines_ == 0) return true;
    // Taken out under the lock, so connection threads keep appending to an empty buffer while the
    // file is written.
    lines.swap(pending_);
    dropped = std::exchange(droppedLines_, 0);
    // Read together with the lines, so one flush writes to a single directory even if the settings
    // change during it.
    directory = settings_.directory;
  }
  std::string note;
  if (dropped > 0) {
    note = std::string(kSessionStars) + " " + Translate("Log lines dropped while the log could not be written:") +
           " " + std::to_string(dropped) + " " + kSessionStars + "\r\n";
  }
  const LocalDateTime now = clock_.LocalNow();
  char name[16];
  // The year modulo 100, month and day, each two digits, come from the time of the flush, so lines
  // logged before midnight but flushed after it land in the new day's file.
  std::snprintf(name, sizeof name, "%02d%02d%02d.txt", now.date.year % 100, now.date.month, now.date.day);
  const int fd = open((directory + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  // The note follows the lines; if writing the lines fails, short-circuiting skips the note.
  bool written = fd >= 0 && WriteAll(fd, lines) && WriteAll(fd, note);
  // A failing close counts as a failed write, so the lines are kept.
  if (fd >= 0 && close(fd) != 0) written = false;
  if (written) return true;
  // Kept for the next try, ahead of what came in meanwhile (a partly written piece may then
  // appear twice, which is better than lost).
  std::lock_guard lock(mutex_);
  // The dropped count goes back too, added to any lines dropped meanwhile.
  droppedLines_ += dropped;
  pending_.insert(0, lines);
  return false;
}

std::string CWebAccessLog::Pending() const {
  std::lock_guard lock(mutex_);
  return pending_;
}

}  // namespace korvan
