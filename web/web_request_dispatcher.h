#pragma once
// The station's answer to every web request: the live picture from memory, the generated
// listings, the published archives, the remote commands of "admin.sys" with their logins, the
// refresh interval of "chat.sys" and the files of the web root. Each answer is written to the
// access log. Runs on the connection threads, several at once.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "web/http_request_handler.h"
#include "web/login_table.h"
#include "web/remote_station.h"
#include "web/web_access_log.h"

namespace korvan {

// A copy, replaced as a whole by the station.
struct WebAccessSettings {
  bool webCam = true, pubArchived = true, networkSecurity = false, networkControl = true;
  std::string networkPassword, imagePassword, pcName, pcDescription;
  std::uint32_t refreshMs = 15000;
  std::string jpgArchiveRoot, aviDirectory;  // directories, ending in '/'
  std::string livePicturePath;               // the live picture file ("SameName"), "" for none
};

// Filled by the station; any may be empty, and then what it serves is not available.
struct WebPageSources {
  // The live picture's JPEG, shared with every client of its refresh interval; null: none yet.
  std::function<std::shared_ptr<const std::vector<std::uint8_t>>()> liveImage;
  std::function<std::string()> currentEventsPage;                    // full path of the current page
  // `folder` "" is the root listing; `clientId` ("" or ten digits) goes into every link.
  std::function<std::string(const std::string& folder, const std::string& clientId)> jpgListing;
  std::function<std::string(const std::string& clientId)> aviListing;
  std::function<std::optional<HttpReply>(const HttpRequest&)> openStream;  // /stream.mjpg
};

class CWebRequestDispatcher final : public IHttpRequestHandler {
 public:
  // `webRoot` ends in '/'. The station, the log and the logins must outlive the dispatcher.
  CWebRequestDispatcher(std::string webRoot, IRemoteStation& station, CWebAccessLog& log, CLoginTable& logins,
                        WebPageSources sources, const IClock& clock = SystemClock());

  void SetSettings(const WebAccessSettings& settings);

  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override;
  void OnRefused(const HttpRefusal& refusal) override;

 private:
  struct Context;

  std::optional<HttpReply> ServeLiveImage(Context& context);
  std::optional<HttpReply> ServeStream(Context& context);
  std::optional<HttpReply> ServePicture(Context& context);
  std::optional<HttpReply> ServeListing(Context& context, bool jpg);
  std::optional<HttpReply> RunCommand(Context& context);
  std::optional<HttpReply> ServeFile(Context& context, const std::string& directory, const std::string& relative,
                                     bool logAccess);
  std::optional<HttpReply> ServeEventsPage(Context& context);
  bool QueryNamesLoggedInClient(const std::string& query);
  // With "Password for images" on, whatever shows a picture or a recording (the live picture,
  // the event pictures, the archives, their listings, the live picture file) answers only a
  // client that logged in with the image password and names itself in the query.
  bool LoginMissing(const Context& context);
  bool IsNeverServed(int fd, const std::string& relative) const;
  // Logs the request as refused and answers nothing.
  std::optional<HttpReply> Refuse(const Context& context, bool withQuery);
  void Log(const Context& context, WebAccessKind kind, const std::string& text, bool withQuery);

  const std::string webRoot_;
  IRemoteStation& station_;
  CWebAccessLog& log_;
  CLoginTable& logins_;
  const WebPageSources sources_;
  const IClock& clock_;
  mutable std::mutex settingsMutex_;
  std::shared_ptr<const WebAccessSettings> settings_;
};

}  // namespace korvan
