// The dispatcher behind the real web server on loopback, driven by raw sockets and curl, with a
// temporary web root, published archives and a station that records the commands it is given.
#include "web/web_request_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "archive/archive_test_support.h"
#include "common/child_process.h"
#include "common/temp_dir.h"
#include "web/http_content_type.h"
#include "web/http_listener.h"
#include "web/login_response.h"
#include "web/loopback_client.h"

namespace korvan {
namespace {

using test::Exchange;

// Server threads call Status and Run while the test thread reads and changes the state, so every
// access takes the mutex.
class CRecordingStation final : public IRemoteStation {
 public:
  RemoteStatus Status() const override {
    std::lock_guard lock(mutex_);
    return status_;
  }
  void Run(RemoteCommand command) override {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
  }
  void SetRunning(bool running) {
    std::lock_guard lock(mutex_);
    status_.running = running;
  }
  std::vector<RemoteCommand> TakeCommands() {
    std::lock_guard lock(mutex_);
    // Taking empties the list, so each check sees only the commands since the previous take.
    return std::exchange(commands_, {});
  }

 private:
  mutable std::mutex mutex_;
  // Monitoring starts out running, so live pictures are served unless a test stops it.
  RemoteStatus status_ = [] {
    RemoteStatus status;
    status.running = true;
    return status;
  }();
  std::vector<RemoteCommand> commands_;
};

// The full reply expected for a served file: an OK header with the content type for `servedName`
// and the body length, then the body.
std::string Ok(std::string_view servedName, std::string_view body) {
  return BuildOkHeader(ContentTypeFor(servedName), static_cast<std::int64_t>(body.size())) + std::string(body);
}

class WebRequestDispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixed local time in UTC0, so every log line reads 04/05/2026 10:20:30.
    clock_.SetLocal({2026, 5, 4}, 10, 20, 30);
    root_ = dir_.File("web") + "/";
    // The web root is dir/web. The archives (jpgs, avis) and secret.txt sit outside it, so escapes
    // from either root can be tested.
    for (const char* folder : {"web/logs", "jpgs/2026", "avis"}) std::filesystem::create_directories(dir_.File(folder));
    Write("web/index.html", "<p>home</p>");
    Write("web/noimage.jpg", "NOIMAGE");
    Write("web/event_1.jpg", "EVENT1");
    Write("web/pic.jpg", "PIC");
    Write("web/events_page.html", "<p>events</p>");
    Write("web/eventlist_cam1.bin", "LIST");
    Write("web/logs/260504.txt", "LOG");
    Write("web/.hidden", "DOT");
    Write("jpgs/2026/a.jpg", "ARCHIVED");
    Write("avis/v.avi", "AVI");
    Write("avis/kv_avi.bin", "INDEX");
    Write("web/kv_live.jpg", "LIVEFILE");
    Write("secret.txt", "SECRET");

    WebAccessLogSettings logSettings;
    logSettings.directory = root_ + "logs/";
    logSettings.enabled = logSettings.logHtml = logSettings.logJpg = logSettings.logSystem = logSettings.logOther =
        logSettings.logError = true;
    log_.SetSettings(logSettings);
    // The start-of-session line is already pending; skipping it makes NewLogLines return access
    // lines only.
    logOffset_ = log_.Pending().size();

    WebPageSources sources;
    // Each source returns text that echoes its arguments, such as "JPG:2026|0000000001", so tests
    // can see what folder and client the dispatcher passed.
    sources.liveImage = [] {
      return std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'L', 'I', 'V', 'E'});
    };
    sources.currentEventsPage = [this] { return root_ + "events_page.html"; };
    sources.jpgListing = [](const std::string& folder, const std::string& client) {
      return "JPG:" + folder + (client.empty() ? "" : "|" + client);
    };
    sources.aviListing = [](const std::string& client) { return "AVIS" + (client.empty() ? "" : "|" + client); };
    // The stream reply has no content type, hence BuildOkHeader("", 6) with the six bytes of
    // "STREAM" in the expected replies.
    sources.openStream = [](const HttpRequest&) {
      HttpReply reply;
      reply.body = ResponseBody::FromText("STREAM");
      return std::optional<HttpReply>(std::move(reply));
    };
    // The dispatcher keeps references to station_, log_, logins_ and clock_, which the fixture
    // owns for the whole test.
    dispatcher_ = std::make_unique<CWebRequestDispatcher>(root_, station_, log_, logins_, std::move(sources), clock_);
    settings_.networkPassword = "net";
    settings_.imagePassword = "img";
    settings_.pcName = "Gate";
    settings_.jpgArchiveRoot = dir_.File("jpgs") + "/";
    settings_.aviDirectory = dir_.File("avis") + "/";
    settings_.livePicturePath = root_ + "kv_live.jpg";
    dispatcher_->SetSettings(settings_);

    HttpServerOptions options;
    options.listen.port = 0;
    options.listen.bindAddress = "127.0.0.1";
    options.webRoot = root_;
    server_ = std::make_unique<CHttpListener>(options, *dispatcher_);
    ASSERT_TRUE(server_->Start());
    port_ = server_->BoundPort();
  }

  void Write(const std::string& name, std::string_view content) {
    ASSERT_TRUE(test::WriteTextFile(dir_.File(name), content));
  }
  void Apply(void (*change)(WebAccessSettings&)) {
    change(settings_);
    dispatcher_->SetSettings(settings_);
  }
  // HTTP/1.0 with no headers. An empty result means the server closed the connection without
  // replying.
  std::string Get(const std::string& target) { return Exchange(port_, "GET " + target + " HTTP/1.0\r\n\r\n"); }
  // The access lines written since the last call.
  std::string NewLogLines() {
    const std::string pending = log_.Pending();
    const std::string lines = pending.substr(logOffset_);
    logOffset_ = pending.size();
    return lines;
  }
  std::string Line(char kind, const std::string& text, const std::string& query = "") {
    return std::string(1, kind) + " 04/05/2026 10:20:30  127.0.0.1: " + text + (query.empty() ? " " : "  ") + query +
           "\r\n";
  }
  // The challenge for `client`, then the command query that answers it with `password`.
  std::string Command(char letter, const std::string& client, const std::string& password) {
    // A challenge is used up once answered, so every command asks for a fresh one. The result
    // looks like "?b_0000000001_" followed by the response.
    const std::string challenge = Get("/admin.sys?r_" + client);
    const std::string body = challenge.substr(challenge.find("\r\n\r\n") + 4);
    EXPECT_EQ(body.size(), 10u) << challenge;
    return std::string("?") + letter + "_" + client + "_" + LoginResponseFor(password, body);
  }

  test::CScopedTimeZone zone_{"UTC0"};
  test::CTempDir dir_;
  std::string root_;
  CManualClock clock_;
  CRecordingStation station_;
  // log_ and logins_ take clock_, which is declared before them and so constructed first.
  CWebAccessLog log_{clock_};
  std::size_t logOffset_ = 0;
  CLoginTable logins_{clock_};
  WebAccessSettings settings_;
  std::unique_ptr<CWebRequestDispatcher> dispatcher_;
  std::unique_ptr<CHttpListener> server_;
  std::uint16_t port_ = 0;
};

TEST_F(WebRequestDispatcherTest, RepliesAndAccessLines) {
  struct Case {
    const char* target;
    std::string reply;
    std::string lines;
  };
  const std::string r = root_;
  // An empty reply with H and E lines means the file was looked for and not found. kv.jpg matches
  // in any case and logs as "Live image". chat.sys?i answers the 15000 refresh interval with no
  // log line. Encoded or dot-dot paths that leave a root, eventlist files, the logs folder and dot
  // files are refused. Archived AVIs log as kind O.
  const Case cases[] = {
      {"/", Ok("index.html", "<p>home</p>"), Line('H', r + "index.html")},
      {"/index.html?x=1", Ok("index.html", "<p>home</p>"), Line('H', r + "index.html", "?x=1")},
      {"/missing.html?q", "", Line('H', r + "missing.html", "?q") + Line('E', r + "missing.html", "?q")},
      {"/kv.jpg", Ok("kv.jpg", "LIVE"), Line('J', "Live image")},
      {"/KV.JPG", Ok("kv.jpg", "LIVE"), Line('J', "Live image")},
      {"/pic.jpg?z", Ok("pic.jpg", "PIC"), Line('J', r + "pic.jpg")},
      {"/event_1.jpg", Ok("event_1.jpg", "EVENT1"), Line('J', r + "event_1.jpg")},
      {"/chat.sys?i", Ok("chat.sys", "0000015000"), ""},
      {"/chat.sys?", "", ""},
      {"/chat.sys?x", "", Line('E', r + "chat.sys", "?x")},
      {"/events.html", Ok("events.html", "<p>events</p>"), Line('H', r + "events.html")},
      {"/archivedjpgs.html?2026", Ok("archivedjpgs.html", "JPG:2026"), Line('H', r + "archivedjpgs.html", "?2026")},
      {"/archivedjpgs.html?0000000001&2026", Ok("archivedjpgs.html", "JPG:2026|0000000001"),
       Line('H', r + "archivedjpgs.html", "?0000000001&2026")},
      {"/archivedjpgs.html?0000000001", Ok("archivedjpgs.html", "JPG:|0000000001"),
       Line('H', r + "archivedjpgs.html", "?0000000001")},
      {"/kv_live.jpg", Ok("kv_live.jpg", "LIVEFILE"), Line('J', r + "kv_live.jpg")},
      {"/archivedavis.html", Ok("archivedavis.html", "AVIS"), Line('H', r + "archivedavis.html")},
      {"/kv_archivedjpg/2026/a.jpg", Ok("a.jpg", "ARCHIVED"), Line('J', r + "kv_archivedjpg/2026/a.jpg")},
      {"/kv_archivedavi/v.avi", Ok("v.avi", "AVI"), Line('O', r + "kv_archivedavi/v.avi")},
      {"/kv_archivedjpg/..%2f..%2fsecret.txt", "", Line('E', r + "kv_archivedjpg/..%2f..%2fsecret.txt")},
      {"/kv_archivedjpg/2026/../../secret.txt", "", Line('O', r + "secret.txt") + Line('E', r + "secret.txt")},
      {"/stream.mjpg", BuildOkHeader("", 6) + "STREAM", Line('J', "Live stream")},
      {"/eventlist_cam1.bin", "", Line('O', r + "eventlist_cam1.bin") + Line('E', r + "eventlist_cam1.bin")},
      {"/logs/260504.txt", "", Line('O', r + "logs/260504.txt") + Line('E', r + "logs/260504.txt")},
      {"/../secret.txt", "", Line('E', r + "../secret.txt")},
      {"/%2e%2e/secret.txt?k", "", Line('E', r + "%2e%2e/secret.txt", "?k")},
      {"/.hidden", "", Line('E', r + ".hidden")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    // Each case runs in order on a fresh connection, and the log lines are checked per request.
    EXPECT_EQ(Get(c.target), c.reply);
    EXPECT_EQ(NewLogLines(), c.lines);
  }
  // None of these addresses runs a station command.
  EXPECT_TRUE(station_.TakeCommands().empty());
}

TEST_F(WebRequestDispatcherTest, ArchivesAndTheLogDirectoryStayClosedWhenNotPublished) {
  // With archives unpublished, both archive prefixes close silently, with no log line.
  Apply([](WebAccessSettings& s) { s.pubArchived = false; });
  EXPECT_EQ(Get("/kv_archivedjpg/2026/a.jpg"), "");
  EXPECT_EQ(Get("/kv_archivedavi/v.avi"), "");
  EXPECT_EQ(NewLogLines(), "");
  // A link inside the web root does not open the log directory either.
  std::filesystem::create_directory_symlink(root_ + "logs", root_ + "history");
  EXPECT_EQ(Get("/history/260504.txt"), "");
}

TEST_F(WebRequestDispatcherTest, LiveImageWhileStoppedIsTheNoImagePicture) {
  station_.SetRunning(false);
  // While stopped, the live image is the no-image file and the stream is refused with an E line.
  EXPECT_EQ(Get("/kv.jpg"), Ok("noimage.jpg", "NOIMAGE"));
  EXPECT_EQ(Get("/stream.mjpg"), "");
  EXPECT_EQ(NewLogLines(), Line('E', root_ + "stream.mjpg"));
  std::filesystem::remove(root_ + "noimage.jpg");
  // Without the no-image file the live image gets no reply at all.
  EXPECT_EQ(Get("/kv.jpg"), "");
  EXPECT_EQ(NewLogLines(), Line('E', root_ + "kv.jpg"));
  station_.SetRunning(true);
  // With the web camera off the live image is refused even while running.
  Apply([](WebAccessSettings& s) { s.webCam = false; });
  EXPECT_EQ(Get("/kv.jpg"), "");
}

TEST_F(WebRequestDispatcherTest, PicturesRecordingsAndListingsNeedALoginWhenTheImagePasswordIsOn) {
  // networkSecurity turns on the image password, guarding camera pictures, recordings and
  // listings.
  settings_.networkSecurity = true;
  dispatcher_->SetSettings(settings_);
  const std::string client = "0000000001";
  // Each address with what follows the client's identifier in its query, and its reply.
  struct Guarded {
    std::string path, rest, reply;
  };
  const Guarded guarded[] = {
      {"/kv.jpg", "", Ok("kv.jpg", "LIVE")},
      {"/stream.mjpg", "", BuildOkHeader("", 6) + "STREAM"},
      {"/event_1.jpg", "", Ok("event_1.jpg", "EVENT1")},
      {"/kv_live.jpg", "", Ok("kv_live.jpg", "LIVEFILE")},
      {"/archivedjpgs.html", "", Ok("archivedjpgs.html", "JPG:|" + client)},
      {"/archivedjpgs.html", "&2026", Ok("archivedjpgs.html", "JPG:2026|" + client)},
      {"/archivedavis.html", "", Ok("archivedavis.html", "AVIS|" + client)},
      {"/kv_archivedjpg/2026/a.jpg", "", Ok("a.jpg", "ARCHIVED")},
      {"/kv_archivedavi/v.avi", "", Ok("v.avi", "AVI")},
      {"/kv_archivedavi/kv_avi.bin", "", Ok("kv_avi.bin", "INDEX")},
  };
  // Tries every guarded address with no client identifier and then with `id`; each must get no
  // reply.
  const auto everyoneRefused = [&](const std::string& id) {
    for (const Guarded& g : guarded) {
      // Without an identifier, a rest such as "&2026" becomes "?2026".
      EXPECT_EQ(Get(g.path + (g.rest.empty() ? "" : "?" + g.rest.substr(1))), "") << g.path << g.rest;
      EXPECT_EQ(Get(g.path + "?" + id + g.rest), "") << g.path << g.rest << " for " << id;
    }
  };
  everyoneRefused(client);
  NewLogLines();
  EXPECT_EQ(Get("/archivedavis.html?" + client), "");
  EXPECT_EQ(NewLogLines(), Line('E', root_ + "archivedavis.html"));
  // What shows no camera picture stays open.
  EXPECT_EQ(Get("/noimage.jpg"), Ok("noimage.jpg", "NOIMAGE"));
  EXPECT_EQ(Get("/pic.jpg"), Ok("pic.jpg", "PIC"));
  EXPECT_EQ(Get("/index.html"), Ok("index.html", "<p>home</p>"));

  // A command of the network password does not log in, nor does the wrong password.
  EXPECT_EQ(Get("/admin.sys" + Command('p', client, "net")), Ok("admin.sys", "Anyad!"));
  // The 'p' command with the network password answers its own text but logs nobody in, so pictures
  // stay closed.
  EXPECT_EQ(Get("/kv.jpg?" + client), "");
  EXPECT_EQ(Get("/admin.sys" + Command('b', client, "net")), "");
  NewLogLines();
  // Only the image password logs in through 'b', writing an S "Login" line.
  EXPECT_EQ(Get("/admin.sys" + Command('b', client, "img")), Ok("admin.sys", "OK"));
  EXPECT_EQ(NewLogLines(), Line('S', "Login"));
  // A login opens every guarded address for that client identifier, with the identifier passed on
  // to the listings.
  for (const Guarded& g : guarded) EXPECT_EQ(Get(g.path + "?" + client + g.rest), g.reply) << g.path << g.rest;
  // The login is bound to the client identifier, so another identifier from the same address is
  // still refused.
  everyoneRefused("0000000002");
  NewLogLines();
  EXPECT_EQ(Get("/kv.jpg?" + client), Ok("kv.jpg", "LIVE"));
  EXPECT_EQ(Get("/event_1.jpg?" + client), Ok("event_1.jpg", "EVENT1"));
  EXPECT_EQ(NewLogLines(), Line('J', "Live image") + Line('J', root_ + "event_1.jpg"));

  // An archive kept inside the web root is guarded under its plain path too.
  std::filesystem::create_directories(root_ + "store/2027");
  // Served openly while the folder is a plain part of the web root.
  Write("web/store/2027/b.jpg", "INSIDE");
  EXPECT_EQ(Get("/store/2027/b.jpg"), Ok("b.jpg", "INSIDE"));
  // Once the JPG archive root points inside the web root, its plain paths need a login too.
  settings_.jpgArchiveRoot = root_ + "store/";
  dispatcher_->SetSettings(settings_);
  EXPECT_EQ(Get("/store/2027/b.jpg"), "");
  EXPECT_EQ(Get("/store/2027/b.jpg?0000000002"), "");
  EXPECT_EQ(Get("/store/2027/b.jpg?" + client), Ok("b.jpg", "INSIDE"));

  // A login lasts at most 30000 ms; one millisecond later every guarded address closes again.
  clock_.Advance(30001);
  EXPECT_EQ(Get("/kv.jpg?" + client), "") << "the login has expired";
  EXPECT_EQ(Get("/archivedjpgs.html?" + client), "");
}

TEST_F(WebRequestDispatcherTest, LinksOutOfTheirRootServeNothing) {
  // Links out of the web root and out of each archive root, to a file or to a folder, are all
  // refused.
  std::filesystem::create_symlink(dir_.File("secret.txt"), root_ + "secret.txt");
  std::filesystem::create_directory_symlink(dir_.Path(), root_ + "up");
  std::filesystem::create_symlink(dir_.File("secret.txt"), dir_.File("jpgs/2026/secret.jpg"));
  std::filesystem::create_directory_symlink(dir_.Path(), dir_.File("jpgs/up"));
  std::filesystem::create_symlink(dir_.File("secret.txt"), dir_.File("avis/secret.avi"));
  for (const char* target : {"/secret.txt", "/up/secret.txt", "/kv_archivedjpg/2026/secret.jpg",
                             "/kv_archivedjpg/up/secret.txt", "/kv_archivedavi/secret.avi"}) {
    EXPECT_EQ(Get(target), "") << target;
  }
}

TEST_F(WebRequestDispatcherTest, CommandsRunAfterTheirResponse) {
  // Each letter's command runs only after a correct answer with the network password.
  const std::pair<char, RemoteCommand> commands[] = {
      {'d', RemoteCommand::kDisconnectDialUp}, {'f', RemoteCommand::kClearAlarm},
      {'i', RemoteCommand::kClearOnceStatus},  {'m', RemoteCommand::kEnableDetection},
      {'n', RemoteCommand::kDisableDetection}, {'o', RemoteCommand::kStartAlarm},
      {'s', RemoteCommand::kStartMonitoring},  {'w', RemoteCommand::kStopWebServer}};
  // Parallel to `commands`: the S line each command writes. The stop-web-server command writes
  // none.
  const char* words[] = {"Disconnect Dial-up", "Clear alarm", "Clear once status", "Enable detection",
                         "Disable detection", "Start alarming", "Start", nullptr};
  for (std::size_t i = 0; i < std::size(commands); ++i) {
    const auto [letter, command] = commands[i];
    SCOPED_TRACE(letter);
    const std::string query = Command(letter, "0000000007", "net");
    // The first 13 characters are "?", the letter, "_" and the 10-digit client, with no response
    // part, so nothing is answered.
    EXPECT_EQ(Get("/admin.sys" + query.substr(0, 13)), "") << "no response";
    EXPECT_EQ(Get("/admin.sys" + Command(letter, "0000000007", "wrong")), "");
    EXPECT_TRUE(station_.TakeCommands().empty());
    NewLogLines();
    const std::string good = Command(letter, "0000000007", "net");
    EXPECT_EQ(Get("/admin.sys" + good), Ok("admin.sys", "OK"));
    EXPECT_EQ(station_.TakeCommands(), std::vector<RemoteCommand>{command});
    EXPECT_EQ(NewLogLines(), words[i] ? Line('S', words[i]) : "");
    // A reused answer is refused and runs no command.
    EXPECT_EQ(Get("/admin.sys" + good), "") << "a challenge answers once";
    EXPECT_TRUE(station_.TakeCommands().empty());
  }
  // The 'a' command answers with the status text, the station's name among the lines.
  const std::string status = Get("/admin.sys" + Command('a', "0000000007", "net"));
  EXPECT_NE(status.find("\r\n\r\nGate\r\n\r\n"), std::string::npos) << status;
  // The date line is month first, 05/04/2026; the next five lines are the YES/NO flags.
  EXPECT_NE(status.find("\r\n05/04/2026\r\n10:20:30\r\n15000\r\nNO\r\nNO\r\nNO\r\nNO\r\nYES\r\n"), std::string::npos);
  // The q_ question needs no login and answers N and the refresh interval.
  EXPECT_EQ(Get("/admin.sys?q_0000000007"), Ok("admin.sys", "N\r\n15000\r\n"));
  // A client identifier of nine digits makes the query 11 characters instead of 12, so it is
  // refused.
  EXPECT_EQ(Get("/admin.sys?r_000000000"), "") << "12 characters";
  NewLogLines();
  EXPECT_EQ(Get("/admin.sys" + Command('b', "0000000007", "wrong")), "");
  EXPECT_EQ(NewLogLines(), Line('E', "Invalid password"));
  // An unknown letter is looked up as a file and refused, giving O and E lines with the query.
  EXPECT_EQ(Get("/admin.sys?x_0000000007"), "");
  EXPECT_EQ(NewLogLines(),
            Line('O', root_ + "admin.sys", "?x_0000000007") + Line('E', root_ + "admin.sys", "?x_0000000007"));
  // HEAD asks no command and uses up no challenge.
  const std::string query = Command('f', "0000000007", "net");
  // The same answer still works by GET afterwards, so HEAD did not use up the challenge.
  EXPECT_EQ(Exchange(port_, "HEAD /admin.sys" + query + " HTTP/1.0\r\n\r\n"), "");
  EXPECT_EQ(Get("/admin.sys" + query), Ok("admin.sys", "OK"));
}

TEST_F(WebRequestDispatcherTest, NetworkControlOffLeavesOnlyLoginAndQuestions) {
  // With network control off, status and commands are refused, while the q_ question and the 'b'
  // login still work.
  Apply([](WebAccessSettings& s) { s.networkControl = false; });
  EXPECT_EQ(Get("/admin.sys?q_0000000001"), Ok("admin.sys", "N\r\n15000\r\n"));
  EXPECT_EQ(Get("/admin.sys" + Command('a', "0000000001", "net")), "");
  EXPECT_EQ(Get("/admin.sys" + Command('s', "0000000001", "net")), "");
  EXPECT_EQ(Get("/admin.sys" + Command('b', "0000000001", "net")), Ok("admin.sys", "OK"));
  EXPECT_TRUE(station_.TakeCommands().empty());
}

TEST_F(WebRequestDispatcherTest, EmptyPasswordsOpenNothing) {
  // An empty network password must not match an empty answer.
  Apply([](WebAccessSettings& s) { s.networkPassword.clear(); });
  EXPECT_EQ(Get("/admin.sys" + Command('s', "0000000001", "")), "");
  EXPECT_EQ(Get("/admin.sys" + Command('a', "0000000001", "")), "");
  EXPECT_EQ(Get("/admin.sys" + Command('b', "0000000001", "")), "");
  // The same holds for an empty image password: the login fails and the live image stays closed.
  Apply([](WebAccessSettings& s) {
    s.networkPassword = "net";
    s.imagePassword.clear();
    s.networkSecurity = true;
  });
  EXPECT_EQ(Get("/admin.sys" + Command('b', "0000000001", "")), "");
  EXPECT_EQ(Get("/kv.jpg?0000000001"), "");
  EXPECT_TRUE(station_.TakeCommands().empty());
}

TEST_F(WebRequestDispatcherTest, OneAddressAskingForChallengesHoldsTwoLoginPlaces) {
  // Seven challenge requests from one address with different client identifiers all get an answer.
  for (int i = 0; i < 7; ++i) {
    EXPECT_NE(Get("/admin.sys?r_000000000" + std::to_string(i)), "") << i;
  }
  // The table keeps just two login records for one address.
  EXPECT_EQ(logins_.RecordCount(), 2u);
}

TEST_F(WebRequestDispatcherTest, CurlSeesTheLiveImageAndNothingOutside) {
  const std::string body = dir_.File("curl_body");
  const std::string url = "http://127.0.0.1:" + std::to_string(port_);
  const auto curl = [&](std::vector<std::string> args) {
    // curl runs in the temporary folder with --max-time 20 and writes the body to a file.
    args.insert(args.begin(), {"-s", "--max-time", "20", "-o", body});
    return test::RunToEnd("/usr/bin/curl", args, {}, dir_.Path());
  };
  ASSERT_EQ(curl({url + "/kv.jpg"}), 0);
  EXPECT_EQ(test::ReadTextFile(body), "LIVE");
  // --path-as-is keeps the "../" in the request. Exit code 52 is curl's code for an empty reply
  // from the server.
  EXPECT_EQ(curl({"--path-as-is", url + "/../secret.txt"}), 52);
  EXPECT_EQ(curl({url + "/eventlist_cam1.bin"}), 52);
}

}  // namespace
}  // namespace korvan
