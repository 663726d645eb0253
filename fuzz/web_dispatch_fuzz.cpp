// Request lines through the parser and then the web request dispatcher, over a small web root
// with published archives and a file beside the root that must never be served. The first byte
// chooses the switches; the rest is what a client sends. Besides crashes, a reply that carries
// the outside file, or a command carried out without a valid response, stops the run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "web/http_request_parser.h"
#include "web/web_request_dispatcher.h"

namespace {

using namespace korvan;

constexpr std::string_view kOutsideMarker = "OUTSIDE-THE-WEB-ROOT";

class CFuzzStation final : public IRemoteStation {
 public:
  RemoteStatus Status() const override { return status; }
  void Run(RemoteCommand) override { std::abort(); }  // no input can know the response
  RemoteStatus status;
};

void WriteFile(const std::string& path, std::string_view text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct Fixture {
  Fixture() {
    const std::string& scratch = fuzz::ScratchDir();
    root = scratch + "/web/";
    WriteFile(root + "index.html", "<p>home</p>");
    WriteFile(root + "noimage.jpg", "NOIMAGE");
    WriteFile(root + "event_1.jpg", "EVENT");
    WriteFile(root + "eventlist.bin", kOutsideMarker);
    WriteFile(root + "logs/261231.txt", kOutsideMarker);
    WriteFile(root + "events_page.html", "<p>events</p>");
    WriteFile(scratch + "/jpgs/2026/a.jpg", "ARCHIVED");
    WriteFile(scratch + "/avis/v.avi", "AVI");
    WriteFile(scratch + "/secret.txt", kOutsideMarker);
    std::filesystem::create_symlink(scratch + "/secret.txt", root + "link.txt");

    WebAccessLogSettings logSettings;
    logSettings.directory = root + "logs/";
    logSettings.enabled = logSettings.logHtml = logSettings.logJpg = logSettings.logSystem = logSettings.logOther =
        logSettings.logError = true;
    log.SetSettings(logSettings);

    WebPageSources sources;
    sources.liveImage = [] { return std::make_shared<const std::vector<std::uint8_t>>(4, 'L'); };
    sources.currentEventsPage = [this] { return root + "events_page.html"; };
    sources.jpgListing = [](const std::string&, const std::string&) { return std::string("<p>jpg</p>"); };
    sources.aviListing = [](const std::string&) { return std::string("<p>avi</p>"); };
    dispatcher = std::make_unique<CWebRequestDispatcher>(root, station, log, logins, std::move(sources), clock);
    settings.networkPassword = "net";
    settings.imagePassword = "img";
    settings.jpgArchiveRoot = scratch + "/jpgs/";
    settings.aviDirectory = scratch + "/avis/";
  }

  std::string root;
  CManualClock clock;
  CFuzzStation station;
  CWebAccessLog log{clock, 64 * 1024};
  CLoginTable logins{clock};
  WebAccessSettings settings;
  std::unique_ptr<CWebRequestDispatcher> dispatcher;
};

void CheckBody(const HttpReply& reply) {
  std::string body(static_cast<std::size_t>(std::min<std::int64_t>(reply.body.Length(), 4096)), '\0');
  if (reply.body.CopyAt(0, body) < 0) std::abort();
  if (body.find(kOutsideMarker) != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  WebAccessSettings settings = fixture.settings;
  settings.webCam = flags & 1;
  settings.pubArchived = flags & 2;
  settings.networkSecurity = flags & 4;
  settings.networkControl = flags & 8;
  fixture.station.status.running = flags & 16;
  fixture.dispatcher->SetSettings(settings);
  fixture.clock.Advance(flags & 32 ? 31000 : 10);

  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const ParsedRequestLine line = ParseRequestLine(bytes, "index.html");
  if (line.outcome == RequestLineOutcome::kParsed) {
    HttpRequest request;
    request.method = line.method;
    request.target = line.target;
    request.path = line.path;
    request.query = line.query;
    if (const std::optional<HttpReply> reply = fixture.dispatcher->HandleRequest(request)) CheckBody(*reply);
  } else {
    fixture.dispatcher->OnRefused(HttpRefusal{RequestLineOutcome::kBadRequest == line.outcome
                                                  ? HttpRefusalReason::kBadRequest
                                                  : HttpRefusalReason::kForbiddenPath,
                                              line.target, line.query, PeerAddress{}});
  }
  if (flags & 64) fixture.logins.PurgeExpired();
  // The log is never flushed here: its lines would only pile up on the disk; its bound keeps the
  // pending lines small.
  return 0;
}
