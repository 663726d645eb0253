// The alarm upload against a real FTP server on loopback: every file in the directory the
// settings name, the series limit, emptying the remote directories, failures that make the
// upload incomplete, TLS with a certificate that verifies or not, the continuous picture under
// one fixed name, and a stop while the server hangs.
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "common/child_process.h"
#include "common/temp_dir.h"
#include "notify/ftp_upload_channel.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
// StartServer passes this script the port, the served root directory, the user, the password and
// the log path, in that order, and adds a certificate and a key file when TLS is wanted.
const std::string kServerScript = std::string(KORVAN_TEST_DATA_DIR) + "/ftp_upload_server.py";
constexpr const char* kUser = "camera";
// The space and the '!' in this password have to reach the server unchanged, because every upload
// expected to succeed logs in with it.
constexpr const char* kPassword = "se cret!";

// A loopback socket bound to a free port; with `listening` it takes connections into its backlog
// and never answers them.
class CLoopbackPort {
 public:
  // The address has port 0, so bind lets the kernel pick a free port and getsockname reports it.
  // Without `listening` the socket is closed at once, which leaves a port where a connection is
  // refused. A listening socket lets the kernel complete handshakes into its backlog, and nobody
  // accepts them.
  explicit CLoopbackPort(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    if (listening) {
      listen(fd_, 8);
    } else {
      close(fd_);
      fd_ = -1;
    }
  }
  ~CLoopbackPort() {
    if (fd_ >= 0) close(fd_);
  }
  int Port() const { return port_; }

 private:
  // Holds -1 once the non-listening form has closed its socket, so the destructor closes only a
  // socket that is still open.
  int fd_;
  int port_ = 0;
};

class FtpUploadChannelTest : public ::testing::Test {
 protected:
  // jpegDir uses backslashes and webDir has leading and trailing slashes. The tests still expect
  // the files at alarms/cam1 and site/events under the server root.
  void SetUp() override {
    fs::create_directories(root_);
    settings_.host = "127.0.0.1";
    settings_.port = static_cast<std::uint32_t>(port_);
    settings_.user = kUser;
    settings_.password = kPassword;
    settings_.jpegDir = "alarms\\cam1";
    settings_.webDir = "/site/events/";
  }
  void TearDown() override {
    // The upload stops before the server does, so a worker still talking to the server is ended
    // while its peer exists.
    channel_.StopUpload();
    StopServer();
  }

  void StartServer(bool tls = false) {
    std::vector<std::string> args{kServerScript, std::to_string(port_), root_, kUser, kPassword, log_};
    if (tls) {
      MakeCertificate();
      args.push_back(files_.File("cert.pem"));
      args.push_back(files_.File("key.pem"));
    }
    server_ = std::make_unique<test::ChildProcess>("/usr/bin/python3", args);
    // Waits for "ready" on the server's stderr so that no upload starts before the server listens.
    // On failure the message shows the whole stderr, and ASSERT ends only this helper.
    ASSERT_TRUE(server_->WaitForStderrLine("ready")) << server_->Stderr();
  }
  void StopServer() {
    if (!server_) return;
    // SIGCONT comes first. A server frozen with SIGSTOP, as in the hang test, would leave SIGTERM
    // pending, and Wait would block.
    server_->Signal(SIGCONT);
    server_->Signal(SIGTERM);
    server_->Wait();
    server_.reset();
  }
  // A self-signed certificate for 127.0.0.1, which no system authority vouches for.
  void MakeCertificate() {
    const int status = test::RunToEnd(
        "/usr/bin/openssl",
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
         "subjectAltName=IP:127.0.0.1", "-keyout", files_.File("key.pem"), "-out", files_.File("cert.pem")},
        {}, files_.Path());
    ASSERT_EQ(status, 0);
  }

  std::string LocalFile(const std::string& name, const std::string& bytes) {
    const std::string path = files_.File(name);
    // The unnamed ofstream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    // If the file is missing, nothing is inserted and the result is an empty string, which the
    // comparisons then see as a mismatch.
    bytes << file.rdbuf();
    return bytes.str();
  }
  // Maps a path as the server sees it to the local file under root_, where the server stores it.
  std::string Remote(const std::string& path) const { return root_ + "/" + path; }
  std::string LogText() const { return Bytes(log_); }

  // Waits (bounded, for a hung test only) until the worker has ended.
  void WaitDone() {
    // At most 600 polls of 50 ms each, about 30 s, before the assertion fails.
    for (int i = 0; i < 600 && !channel_.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(channel_.IsDone());
  }
  void WaitPictureTaken() {
    // SetNextPicture fills a slot that counts as taken once it is empty again. The wait allows at
    // most 600 × 20 ms, about 12 s.
    for (int i = 0; i < 600 && !channel_.NextPictureEmpty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(channel_.NextPictureEmpty());
  }
  bool Upload(const std::vector<std::string>& jpegs, const std::vector<std::string>& web) {
    // The current settings_ are applied before every start, so a test can change settings_ between
    // uploads. A refused start returns false without waiting.
    channel_.SetSettings(settings_);
    if (!channel_.StartUpload(jpegs, web)) return false;
    WaitDone();
    return channel_.Succeeded();
  }

  test::CTempDir files_;
  // files_ is declared above root_ and log_, and members are initialised in declaration order, so
  // the temporary directory exists before these paths are built from it.
  const std::string root_ = files_.File("ftp");
  const std::string log_ = files_.File("ftp.log");
  // A port that was free a moment ago and now has no socket. StartServer gives this port to the
  // server; without a server, connections to it are refused.
  const int port_ = CLoopbackPort(false).Port();
  std::unique_ptr<test::ChildProcess> server_;
  FtpUploadSettings settings_;
  CFtpUploadChannel channel_;
};

// There are three pictures and the series holds two, so only _02 and _03 may arrive. _03 ends in
// CR LF and 0x1a, bytes that a text-mode transfer could change.
TEST_F(FtpUploadChannelTest, StoresTheNewestSeriesAndTheWebFilesInTheirDirectories) {
  StartServer();
  settings_.series = true;
  settings_.seriesSize = 2;
  const std::vector<std::string> jpegs{LocalFile("20261214_101010_01.jpg", "first"),
                                       LocalFile("20261214_101010_02.jpg", std::string(300000, 'b')),
                                       LocalFile("20261214_101010_03.jpg", "third\r\n\x1a")};
  const std::vector<std::string> web{LocalFile("noimage.gif", "GIF89a"), LocalFile("events_cam1.html", "<HTML>")};
  ASSERT_TRUE(Upload(jpegs, web)) << LogText();

  // _01 has the smallest name, so it is the one the series limit drops.
  EXPECT_FALSE(fs::exists(Remote("alarms/cam1/20261214_101010_01.jpg"))) << "beyond the series";
  EXPECT_EQ(Bytes(Remote("alarms/cam1/20261214_101010_02.jpg")), Bytes(jpegs[1]));
  EXPECT_EQ(Bytes(Remote("alarms/cam1/20261214_101010_03.jpg")), "third\r\n\x1a") << "stored in binary";
  EXPECT_EQ(Bytes(Remote("site/events/noimage.gif")), "GIF89a");
  EXPECT_EQ(Bytes(Remote("site/events/events_cam1.html")), "<HTML>");
  // The newest picture goes first.
  const std::string log = LogText();
  // The server logs "stored <path> plain" for each transfer without TLS. The _03 line must come
  // before the _02 line, and a missing _03 line gives npos, which fails the check.
  EXPECT_LT(log.find("stored alarms/cam1/20261214_101010_03.jpg plain"),
            log.find("stored alarms/cam1/20261214_101010_02.jpg plain"));
}

TEST_F(FtpUploadChannelTest, SeriesLimitKeepsTheGreatestNamesOnly) {
  FtpUploadSettings settings;
  settings.series = true;
  settings.seriesSize = 2;
  // Above the limit, the greatest names are kept, largest first: {1, 3, 2} with a limit of 2 gives
  // {3, 2}.
  EXPECT_EQ(CFtpUploadChannel::ChooseJpegs({"d/1.jpg", "d/3.jpg", "d/2.jpg"}, settings),
            (std::vector<std::string>{"d/3.jpg", "d/2.jpg"}));
  EXPECT_EQ(CFtpUploadChannel::ChooseJpegs({"d/1.jpg", "d/3.jpg"}, settings),
            (std::vector<std::string>{"d/1.jpg", "d/3.jpg"}))
      << "no more than the limit: all, in the order given";
  settings.series = false;
  // With series off, all three are chosen whatever seriesSize says.
  EXPECT_EQ(CFtpUploadChannel::ChooseJpegs({"d/1.jpg", "d/3.jpg", "d/2.jpg"}, settings).size(), 3u);
}

TEST_F(FtpUploadChannelTest, PassiveUploadEmptiesTheRemoteDirectoryFirst) {
  // These files are created under the server root before the server starts, so they are what the
  // remote directory already holds.
  fs::create_directories(Remote("alarms/cam1/keep"));
  std::ofstream(Remote("alarms/cam1/old.jpg")) << "old";
  std::ofstream(Remote("alarms/cam1/keep/inner.jpg")) << "inner";
  StartServer();
  settings_.passive = true;
  settings_.removeFirst = true;
  ASSERT_TRUE(Upload({LocalFile("new.jpg", "new")}, {})) << LogText();
  EXPECT_FALSE(fs::exists(Remote("alarms/cam1/old.jpg")));
  // removeFirst deletes old.jpg, but keep and the file inside it survive.
  EXPECT_TRUE(fs::exists(Remote("alarms/cam1/keep/inner.jpg"))) << "directories stay";
  EXPECT_EQ(Bytes(Remote("alarms/cam1/new.jpg")), "new");
}

TEST_F(FtpUploadChannelTest, UploadIsIncompleteWhenAnyFileOrTheLoginFails) {
  StartServer();
  const std::string good = LocalFile("good.jpg", "good");
  // A file that cannot be read is skipped; the rest still go up.
  EXPECT_FALSE(Upload({files_.File("missing.jpg"), good}, {}));
  EXPECT_EQ(Bytes(Remote("alarms/cam1/good.jpg")), "good");

  settings_.password = "wrong";
  EXPECT_FALSE(Upload({good}, {}));
  // A refused login shows in the server log as "failed" followed by the user name.
  EXPECT_NE(LogText().find("failed camera"), std::string::npos) << LogText();

  settings_.password = kPassword;
  // A freshly closed port, so the connection is refused.
  settings_.port = static_cast<std::uint32_t>(CLoopbackPort(false).Port());
  EXPECT_FALSE(Upload({good}, {})) << "no server";
}

TEST_F(FtpUploadChannelTest, TlsServerTakesFilesOnlyOverVerifiedTls) {
  StartServer(true);
  const std::string picture = LocalFile("secret.jpg", "secret");
  struct Case {
    bool secure;
    bool withCaFile;
    bool stored;
  };
  // The cases run in this order on purpose. Only the last one stores secret.jpg, and once stored
  // the file would stay and break the exists check of any case run after it. Plain FTP is refused
  // by the TLS server, and TLS without the CA file fails to verify the self-signed certificate.
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(testing::Message() << "secure " << c.secure << ", CA file " << c.withCaFile);
    settings_.secure = c.secure;
    settings_.caFile = c.withCaFile ? files_.File("cert.pem") : std::string();
    EXPECT_EQ(Upload({picture}, {}), c.stored) << LogText();
    EXPECT_EQ(fs::exists(Remote("alarms/cam1/secret.jpg")), c.stored);
  }
  EXPECT_NE(LogText().find("stored alarms/cam1/secret.jpg tls"), std::string::npos) << LogText();
  // No "plain" anywhere in the log shows that the refused cases sent nothing without TLS.
  EXPECT_EQ(LogText().find("plain"), std::string::npos) << LogText();
}

TEST_F(FtpUploadChannelTest, ContinuousPicturesReplaceTheFixedName) {
  StartServer();
  settings_.continuous = true;
  settings_.sameName = true;
  settings_.sameNameText = "live.jpg";
  channel_.SetSettings(settings_);
  // With continuous on and empty lists, the list phase ends and the worker keeps running for
  // pictures from SetNextPicture. sameName stores each picture as sameNameText.
  ASSERT_TRUE(channel_.StartUpload({}, {}));
  for (int i = 0; i < 600 && !channel_.IsListDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(channel_.IsListDone());
  EXPECT_TRUE(channel_.Succeeded());
  EXPECT_FALSE(channel_.IsDone()) << "waits for pictures";

  for (const char* bytes : {"picture one", "picture two"}) {
    // The same local file is rewritten each round, so the second picture must replace the first
    // under live.jpg.
    channel_.SetNextPicture(LocalFile("newest.jpg", bytes));
    WaitPictureTaken();
    EXPECT_EQ(Bytes(Remote("alarms/cam1/live.jpg")), bytes);
  }
  // A second start while the continuous worker runs is refused.
  EXPECT_FALSE(channel_.StartUpload({}, {})) << "one upload at a time";
  channel_.RequestStopContinuous();
  WaitDone();
  EXPECT_TRUE(channel_.Succeeded());
  std::vector<std::string> names;
  // Only live.jpg may remain. Any other entry, such as a temporary name used while replacing the
  // picture, fails the comparison.
  for (const auto& entry : fs::directory_iterator(Remote("alarms/cam1"))) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"live.jpg"}) << "no temporary left";
}

TEST_F(FtpUploadChannelTest, StopEndsAnUploadToAServerThatHangs) {
  StartServer();
  settings_.continuous = true;
  channel_.SetSettings(settings_);
  ASSERT_TRUE(channel_.StartUpload({}, {}));
  for (int i = 0; i < 600 && !channel_.IsListDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The server is frozen after the list phase, so the 1 MiB picture (1 << 20 bytes) cannot be
  // taken in. IsDone is checked right after StopUpload, so StopUpload has to return only once the
  // worker has ended.
  server_->Signal(SIGSTOP);
  channel_.SetNextPicture(LocalFile("stuck.jpg", std::string(1 << 20, 's')));
  channel_.StopUpload();
  EXPECT_TRUE(channel_.IsDone());
  EXPECT_FALSE(channel_.Succeeded()) << "a stop is no success";

  // A server that accepts the connection and never greets.
  const CLoopbackPort silent(true);
  settings_.continuous = false;
  settings_.port = static_cast<std::uint32_t>(silent.Port());
  channel_.SetSettings(settings_);
  ASSERT_TRUE(channel_.StartUpload({LocalFile("a.jpg", "a")}, {}));
  channel_.StopUpload();
  EXPECT_TRUE(channel_.IsDone());
  EXPECT_FALSE(channel_.Succeeded());
}

}  // namespace
}  // namespace korvan
