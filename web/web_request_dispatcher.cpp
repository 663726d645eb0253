/*
 * Routes each web request by its lower-cased path to one answer: the in-memory live picture or
 * stream, the generated archive listings and index, archive files, remote commands with their
 * challenge logins, the refresh interval, or a file opened beneath a root directory. HandleRequest
 * copies the settings pointer once under the mutex and hands it to every handler in a Context, so
 * one request sees one set of settings even while SetSettings swaps them. Refusals go through
 * Refuse, which writes an error line and returns no reply. ServeFile, the common end point, also
 * refuses event list files and files below the log directory, and checks the login again when an
 * opened file is the live picture or lies in an archive.
 */
#include "web/web_request_dispatcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/local_address.h"
#include "web/archive_index.h"
#include "web/http_content_type.h"
#include "web/http_web_root.h"
#include "web/login_response.h"
#include "web/status_text.h"

namespace korvan {
namespace {

// Fixed names below the web root, matched without regard to case.
constexpr std::string_view kLiveImage = "kv.jpg";
constexpr std::string_view kLiveStream = "stream.mjpg";
constexpr std::string_view kEventsAlias = "events.html";
constexpr std::string_view kJpgListing = "archivedjpgs.html";
constexpr std::string_view kAviListing = "archivedavis.html";
constexpr std::string_view kArchiveIndex = "kv_archive.json";  // the start page's archive view
constexpr std::string_view kJpgArchiveDir = "kv_archivedjpg/";
constexpr std::string_view kAviArchiveDir = "kv_archivedavi/";
// A lower-cased path starting with this is an event picture at the top of the web root, which
// ServePicture guards with the image login.
constexpr std::string_view kEventPicturePrefix = "event_";
constexpr std::string_view kCommands = "admin.sys";
constexpr std::string_view kRefreshInterval = "chat.sys";
constexpr std::string_view kNoImage = "noimage.jpg";

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Suffixes are compared without a dot and case-sensitively, so the path must already be lower
// case, and a name such as "photo.xjpg" also counts as kJpg.
WebAccessKind KindOfPath(std::string_view lowerPath) {
  if (lowerPath.ends_with("jpg")) return WebAccessKind::kJpg;
  if (lowerPath.ends_with("html") || lowerPath.ends_with("htm")) return WebAccessKind::kHtml;
  return WebAccessKind::kOther;
}

// The content type is chosen by ContentTypeFor from servedName, not from the text, so callers pass
// the name the client asked for.
HttpReply TextReply(std::string text, std::string_view servedName) {
  HttpReply reply;
  reply.contentType = ContentTypeFor(servedName);
  reply.body = ResponseBody::FromText(std::move(text));
  return reply;
}

// The canonical path of a directory or an open file; empty when there is none.
std::string RealPathOf(const std::string& path) {
  // realpath resolves symbolic links, "." and ".."; when it fails, for instance on a missing
  // directory, the empty result makes IsBelow answer false.
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Whether the canonical `path` lies below the canonical directory `directory`.
bool IsBelow(const std::string& path, const std::string& directory) {
  // The trailing slash is added before comparing so that "/srv/web" does not count
  // "/srv/webcam/x.jpg" as below it; an unresolved directory matches nothing.
  if (directory.empty()) return false;
  return path.starts_with(directory.back() == '/' ? directory : directory + "/");
}

// The /proc/self/fd link names the file the descriptor actually opened, whatever path reached it;
// readlink does not NUL-terminate, so the returned length builds the string. A failed read gives
// "", which ShowsPictureOrRecording and IsNeverServed both treat as a file to withhold.
std::string RealPathOfFd(int fd) {
  char resolved[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = readlink(link.c_str(), resolved, sizeof resolved - 1);
  return length > 0 ? std::string(resolved, static_cast<std::size_t>(length)) : std::string();
}

// A listing's query names the client first when it has one, "?<client>&<folder>" or
// "?<client>", and is "?<folder>" without one. Archive folders are named by date and time
// ("YYYYMMDD_hhmmss"), never by ten bare digits, so the two cannot be mistaken.
struct ListingQuery {
  std::string clientId;
  std::string folder;
};

// With ten-digit ids: "?1234567890&pics" gives client "1234567890" and folder "pics";
// "?1234567890" gives that client and folder ""; "?pics" has no digit head, so the whole "pics" is
// the folder.
ListingQuery SplitListingQuery(std::string_view query) {
  if (query.starts_with('?')) query.remove_prefix(1);
  ListingQuery split;
  const std::string_view head = query.substr(0, kChallengeLength);
  // Ten digits followed by anything but '&' or the end, such as eleven digits, are read as a
  // folder, not a client.
  const bool named = head.size() == kChallengeLength &&
                     std::all_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                     (query.size() == kChallengeLength || query[kChallengeLength] == '&');
  if (named) {
    split.clientId = head;
    // std::min keeps remove_prefix in range when the query is exactly the id and has no '&' to
    // skip.
    query.remove_prefix(std::min(query.size(), kChallengeLength + 1));
  }
  split.folder = query;
  return split;
}

// Whether the open file is the live picture file or lies in one of the archives, whatever name
// it was reached by.
bool ShowsPictureOrRecording(const WebAccessSettings& settings, int fd) {
  struct stat file {};
  // A descriptor fstat cannot read counts as showing a picture, so doubt asks for the login.
  if (fstat(fd, &file) != 0) return true;
  struct stat live {};
  // Device and inode are compared so a hard link or another path to the live picture file is
  // caught as well.
  if (!settings.livePicturePath.empty() && stat(settings.livePicturePath.c_str(), &live) == 0 &&
      live.st_dev == file.st_dev && live.st_ino == file.st_ino) {
    return true;
  }
  // An archive placed inside the web root is reached by its plain path as well.
  const std::string path = RealPathOfFd(fd);
  if (path.empty()) return true;
  // Each archive root is resolved on every call; a root that does not exist resolves to "" and
  // protects nothing.
  for (const std::string* directory : {&settings.jpgArchiveRoot, &settings.aviDirectory}) {
    if (IsBelow(path, RealPathOf(*directory))) return true;
  }
  return false;
}

// Commands carried out by the station: letter, what the station is told, the access line.
struct StationCommand {
  char letter;
  RemoteCommand command;
  const char* logText;  // nullptr: no access line
};
// RunCommand searches this table only for letters it does not handle itself; each entry needs a
// login checked against the network password, and 'w' writes no access line.
constexpr StationCommand kStationCommands[] = {
    {'d', RemoteCommand::kDisconnectDialUp, "Disconnect Dial-up"},
    {'f', RemoteCommand::kClearAlarm, "Clear alarm"},
    {'i', RemoteCommand::kClearOnceStatus, "Clear once status"},
    {'m', RemoteCommand::kEnableDetection, "Enable detection"},
    {'n', RemoteCommand::kDisableDetection, "Disable detection"},
    {'o', RemoteCommand::kStartAlarm, "Start alarming"},
    {'s', RemoteCommand::kStartMonitoring, "Start"},
    {'w', RemoteCommand::kStopWebServer, nullptr},
};

// Layout of a command query: "?", the letter, a separator, the client, a separator, the response.
constexpr std::size_t kShortestCommand = 13;
// With ten-digit ids: '?' at 0, letter at 1, separator at 2, client at 3 through 12, separator at
// 13, response from 14; 13 characters therefore reach the end of the client id.
constexpr std::size_t kClientOffset = 3;
constexpr std::size_t kResponseOffset = 14;
// A query shorter than this carries no response, and CheckResponse receives an empty one.
constexpr std::size_t kCommandWithResponse = kResponseOffset + kLoginResponseLength;

}  // namespace

// Lives only for one HandleRequest call, since `request` is a reference; holding the settings
// shared_ptr keeps the snapshot alive even if SetSettings replaces settings_ meanwhile.
struct CWebRequestDispatcher::Context {
  const HttpRequest& request;
  std::shared_ptr<const WebAccessSettings> settings;
  std::string lowerPath;      // what the fixed names are matched against
  std::string requestedPath;  // the web root and the path, for the access log
};

// settings_ holds the defaults of WebAccessSettings until the first SetSettings.
CWebRequestDispatcher::CWebRequestDispatcher(std::string webRoot, IRemoteStation& station, CWebAccessLog& log,
                                             CLoginTable& logins, WebPageSources sources, const IClock& clock)
    : webRoot_(std::move(webRoot)),
      station_(station),
      log_(log),
      logins_(logins),
      sources_(std::move(sources)),
      clock_(clock),
      settings_(std::make_shared<const WebAccessSettings>()) {}

// The copy is made before locking so the critical section is only the pointer swap; requests
// already holding the old snapshot finish with it.
void CWebRequestDispatcher::SetSettings(const WebAccessSettings& settings) {
  auto copy = std::make_shared<const WebAccessSettings>(settings);
  std::lock_guard lock(settingsMutex_);
  settings_ = std::move(copy);
}

void CWebRequestDispatcher::Log(const Context& context, WebAccessKind kind, const std::string& text,
                                bool withQuery) {
  log_.LogAccess(context.request.peer, kind, text, withQuery ? context.request.query : std::string());
}

// Rebuilds the requested name from the raw target: the query is cut off and leading slashes
// dropped, so "//a.html?x=1" is logged as webRoot_ + "a.html".
void CWebRequestDispatcher::OnRefused(const HttpRefusal& refusal) {
  std::string_view path = refusal.target;
  path = path.substr(0, path.find('?'));
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  log_.LogAccess(refusal.peer, WebAccessKind::kError, webRoot_ + std::string(path), refusal.query);
}

std::optional<HttpReply> CWebRequestDispatcher::HandleRequest(const HttpRequest& request) {
  // Fixed names are matched against the lower-cased copy, while files are opened with request.path
  // exactly as sent.
  Context context{request, nullptr, LowerCase(request.path), webRoot_ + request.path};
  {
    std::lock_guard lock(settingsMutex_);
    context.settings = settings_;
  }
  const WebAccessSettings& settings = *context.settings;
  const std::string& path = context.lowerPath;

  if (path == kLiveImage) return ServeLiveImage(context);
  if (path == kLiveStream) return ServeStream(context);
  if (path == kEventsAlias) return ServeEventsPage(context);
  if (path == kArchiveIndex) {
    // Lists the archives' pictures, so it asks for the same login as they do.
    if (LoginMissing(context)) return Refuse(context, false);
    Log(context, WebAccessKind::kOther, context.requestedPath, false);
    const ArchiveDirectories archives{settings.jpgArchiveRoot, settings.aviDirectory, settings.pubArchived};
    return TextReply(BuildArchiveIndex(archives, request.query), kArchiveIndex);
  }
  // The listing names match anywhere in the path, so "sub/archivedjpgs.html" also reaches the
  // listing.
  if (path.find(kJpgListing) != std::string::npos) return ServeListing(context, true);
  if (path.find(kAviListing) != std::string::npos) return ServeListing(context, false);
  for (const auto& [prefix, directory] : {std::pair{kJpgArchiveDir, &WebAccessSettings::jpgArchiveRoot},
                                          std::pair{kAviArchiveDir, &WebAccessSettings::aviDirectory}}) {
    if (!path.starts_with(prefix)) continue;
    const std::string& root = settings.*directory;
    // Unpublished or unset archives answer nothing and write no log line.
    if (!settings.pubArchived || root.empty()) return std::nullopt;
    if (LoginMissing(context)) return Refuse(context, false);
    // The prefix length taken from the lower-cased match fits the original path, whose case is
    // kept for opening.
    return ServeFile(context, root, request.path.substr(prefix.size()), true);
  }
  // This comes after the archive prefixes so archive pictures keep their publish and login checks;
  // any other path ending in "jpg" is a picture.
  if (path.ends_with("jpg")) return ServePicture(context);
  // admin.sys and chat.sys match anywhere in the path and only after the jpg rule, so
  // "admin.sys.jpg" is served as a picture.
  if (path.find(kCommands) != std::string::npos) return RunCommand(context);
  if (path.find(kRefreshInterval) != std::string::npos) {
    // A query shorter than two characters has no letter after '?' and gets no answer.
    if (request.query.size() < 2) return std::nullopt;
    if (request.query[1] == 'i') {
      char digits[16];
      // Zero-padded to ten digits, e.g. 15000 gives "0000015000"; any 32-bit value fits in ten
      // digits, and 16 bytes hold them with the NUL.
      std::snprintf(digits, sizeof digits, "%010u", settings.refreshMs);
      return TextReply(digits, request.path);
    }
    // Any other letter serves the file itself without an access line.
    return ServeFile(context, webRoot_, request.path, false);
  }
  return ServeFile(context, webRoot_, request.path, true);
}

bool CWebRequestDispatcher::QueryNamesLoggedInClient(const std::string& query) {
  // The kChallengeLength characters after '?' are the client id; a shorter query never names a
  // logged-in client.
  return query.size() >= 1 + kChallengeLength && logins_.IsLoggedIn(std::string_view(query).substr(1, kChallengeLength));
}

std::optional<HttpReply> CWebRequestDispatcher::Refuse(const Context& context, bool withQuery) {
  Log(context, WebAccessKind::kError, context.requestedPath, withQuery);
  return std::nullopt;
}

bool CWebRequestDispatcher::LoginMissing(const Context& context) {
  // Without network security every client passes.
  return context.settings->networkSecurity && !QueryNamesLoggedInClient(context.request.query);
}

std::optional<HttpReply> CWebRequestDispatcher::ServeLiveImage(Context& context) {
  const WebAccessSettings& settings = *context.settings;
  // With the camera off, the station stopped, or no image yet, the placeholder picture is served
  // without a login check and without an access line.
  if (settings.webCam && station_.Status().running) {
    if (LoginMissing(context)) return Refuse(context, false);
    Log(context, WebAccessKind::kJpg, "Live image", false);
    std::shared_ptr<const std::vector<std::uint8_t>> image = sources_.liveImage ? sources_.liveImage() : nullptr;
    if (image && !image->empty()) {
      HttpReply reply;
      reply.contentType = ContentTypeFor(kLiveImage);
      reply.body = ResponseBody::FromShared(std::move(image));
      return reply;
    }
  }
  return ServeFile(context, webRoot_, std::string(kNoImage), false);
}

std::optional<HttpReply> CWebRequestDispatcher::ServeStream(Context& context) {
  const WebAccessSettings& settings = *context.settings;
  // Unlike ServeLiveImage there is no placeholder: any failed condition is logged as a refusal.
  const bool allowed = settings.webCam && station_.Status().running && sources_.openStream && !LoginMissing(context);
  if (!allowed) return Refuse(context, false);
  Log(context, WebAccessKind::kJpg, "Live stream", false);
  return sources_.openStream(context.request);
}

std::optional<HttpReply> CWebRequestDispatcher::ServeEventsPage(Context& context) {
  // Splits the page's full path at its last slash, e.g. "/x/web/ev1.html" into the root "/x/web/"
  // and the name "ev1.html"; a path without a slash, or ending in one, is refused.
  const std::string page = sources_.currentEventsPage ? sources_.currentEventsPage() : std::string();
  const std::size_t slash = page.rfind('/');
  if (slash == std::string::npos || slash + 1 == page.size()) return Refuse(context, true);
  return ServeFile(context, page.substr(0, slash + 1), page.substr(slash + 1), true);
}

std::optional<HttpReply> CWebRequestDispatcher::ServePicture(Context& context) {
  if (context.lowerPath.starts_with(kEventPicturePrefix) && LoginMissing(context)) {
    return Refuse(context, false);
  }
  Log(context, WebAccessKind::kJpg, context.requestedPath, false);
  return ServeFile(context, webRoot_, context.request.path, false);
}

std::optional<HttpReply> CWebRequestDispatcher::ServeListing(Context& context, bool jpg) {
  // A listing with no source is refused, and the refusal is logged with its query.
  if (jpg ? !sources_.jpgListing : !sources_.aviListing) return Refuse(context, true);
  if (LoginMissing(context)) return Refuse(context, false);
  const ListingQuery query = SplitListingQuery(context.request.query);
  // The AVI listing takes only the client; a folder in its query is ignored.
  std::string page = jpg ? sources_.jpgListing(query.folder, query.clientId) : sources_.aviListing(query.clientId);
  Log(context, KindOfPath(context.lowerPath), context.requestedPath, true);
  return TextReply(std::move(page), context.request.path);
}

std::optional<HttpReply> CWebRequestDispatcher::RunCommand(Context& context) {
  const HttpRequest& request = context.request;
  const WebAccessSettings& settings = *context.settings;
  const std::string& query = request.query;
  // A HEAD only asks what a GET would get: it changes nothing and uses up no challenge.
  if (request.method == HttpMethod::kHead || query.size() < kShortestCommand) return std::nullopt;
  const char letter = query[1];
  const std::string_view clientId = std::string_view(query).substr(kClientOffset, kChallengeLength);
  const std::string_view response =
      query.size() >= kCommandWithResponse ? std::string_view(query).substr(kResponseOffset, kLoginResponseLength)
                                           : std::string_view();
  // With network control off, only the login 'b', the security query 'q' and the challenge 'r'
  // still work.
  if (!settings.networkControl && letter != 'b' && letter != 'q' && letter != 'r') return std::nullopt;
  // Every password check goes to CheckResponse with the client id and response cut from the query
  // above, plus the peer.
  const auto checked = [&](const std::string& password, LoginPurpose purpose) {
    return logins_.CheckResponse(clientId, response, password, purpose, request.peer);
  };

  switch (letter) {
    case 'a': {
      if (!checked(settings.networkPassword, LoginPurpose::kCommand)) return std::nullopt;
      StatusTextInputs inputs{settings.pcName, settings.pcDescription, GetLocalAddress(), clock_.LocalNow(),
                              settings.refreshMs, station_.Status()};
      return TextReply(BuildStatusText(inputs), request.path);
    }
    case 'b': {
      // With network security on, 'b' checks the image password, and otherwise the network
      // password; a failed check is logged as an invalid password.
      const std::string& password = settings.networkSecurity ? settings.imagePassword : settings.networkPassword;
      if (!checked(password, LoginPurpose::kLogin)) {
        Log(context, WebAccessKind::kError, "Invalid password", false);
        return std::nullopt;
      }
      Log(context, WebAccessKind::kSystem, "Login", false);
      return TextReply("OK", request.path);
    }
    case 'p':
      if (!checked(settings.networkPassword, LoginPurpose::kCommand)) return std::nullopt;
      return TextReply("Anyad!", request.path);
    // Needs no login: tells whether image security is on and the refresh interval, e.g.
    // "Y\r\n15000\r\n".
    case 'q':
      return TextReply(std::string(settings.networkSecurity ? "Y" : "N") + "\r\n" +
                           std::to_string(settings.refreshMs) + "\r\n",
                       request.path);
    case 'r': {
      // IssueChallenge may decline, and then nothing is answered.
      std::optional<std::string> challenge = logins_.IssueChallenge(clientId, request.peer);
      if (!challenge) return std::nullopt;
      return TextReply(std::move(*challenge), request.path);
    }
    default:
      break;
  }
  for (const StationCommand& command : kStationCommands) {
    if (command.letter != letter) continue;
    if (!checked(settings.networkPassword, LoginPurpose::kCommand)) return std::nullopt;
    // The station runs the command only after the login check has passed.
    station_.Run(command.command);
    if (command.logText != nullptr) Log(context, WebAccessKind::kSystem, command.logText, false);
    return TextReply("OK", request.path);
  }
  // Letters in neither set serve the requested path as a file from the web root.
  return ServeFile(context, webRoot_, request.path, true);
}

bool CWebRequestDispatcher::IsNeverServed(int fd, const std::string& relative) const {
  // rfind returns npos for a name without a slash, and npos + 1 wraps to 0, so the whole name is
  // taken; "eventlist*.bin" is withheld in every folder.
  const std::string name = LowerCase(relative.substr(relative.rfind('/') + 1));
  if (name.starts_with("eventlist") && name.ends_with(".bin")) return true;
  // When the log directory cannot be resolved, only the event list rule applies.
  const std::string logDirectory = RealPathOf(log_.Settings().directory);
  if (logDirectory.empty()) return false;
  const std::string file = RealPathOfFd(fd);
  return file.empty() || IsBelow(file, logDirectory);
}

std::optional<HttpReply> CWebRequestDispatcher::ServeFile(Context& context, const std::string& directory,
                                                          const std::string& relative, bool logAccess) {
  // The access line is written before opening, so a refused file leaves both this line and the
  // error line from Refuse.
  if (logAccess) Log(context, KindOfPath(context.lowerPath), context.requestedPath, true);
  WebFile file;
  // Any outcome other than kOpened is refused with the query logged.
  if (OpenBeneathRoot(directory, relative, file) != WebFileOutcome::kOpened || IsNeverServed(file.fd.Get(), relative)) {
    return Refuse(context, true);
  }
  // Found under another name: the live picture file, or an archive that lies in the web root.
  if (context.settings->networkSecurity && ShowsPictureOrRecording(*context.settings, file.fd.Get()) &&
      LoginMissing(context)) {
    return Refuse(context, false);
  }
  HttpReply reply;
  reply.contentType = ContentTypeFor(relative);
  // The descriptor moves into the reply body together with the size found when opening.
  reply.body = ResponseBody::FromFile(std::move(file.fd), file.size);
  return reply;
}

}  // namespace korvan
