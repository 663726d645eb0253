// The start page's archive view in headless Chromium against a headless station whose archives
// hold two alarms and two video log files: the alarms by day, one alarm's picture in the viewer,
// and the video log with its download links, each read from the page the browser built.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "image/frame_image.h"
#include "image/frame_jpeg.h"
#include "platform/machine_key.h"
#include "platform/password_cipher.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// The browser these tests drive; SetUp skips every test when nothing is installed at this path.
constexpr const char* kChromium = "/usr/bin/chromium";
// The prefix of each settings section header that StartStation builds; each use appends a subkey
// and the closing bracket.
constexpr const char* kKey = "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0";

// Concatenates every file directly in `directory`, in whatever order the iterator gives, so the
// result suits substring searches only; a missing directory yields an empty string.
std::string ReadAll(const std::string& directory) {
  std::string text;
  if (!fs::exists(directory)) return text;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::ifstream file(entry.path());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    text += bytes.str();
  }
  return text;
}

// Where `needle` stands in `text`; npos sorts after everything, so an order check fails.
std::size_t At(const std::string& text, const std::string& needle) { return text.find(needle); }

// Each test gets a fresh temporary station with two alarm directories holding three pictures and
// one picture, plus two video log files; StartStation must run before PageAt, and AccessLog is
// read once the station has stopped.
class ArchiveViewBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "no Chromium on this machine";
    // The start page is served from these copied files, and the station's access log ends up under
    // this web directory, where AccessLog looks for it.
    fs::copy(std::string(KORVAN_SOURCE_DIR) + "/resources/station/web", station_ + "/web", fs::copy_options::recursive);
    const std::string jpg = temp_.File("archive/jpg/");
    const std::string avi = temp_.File("archive/avi/");
    // The directory names carry the alarm times the page shows: 20161214_210501 gives "21:05:01"
    // on December 14, and 20161213_080000 gives "08:00:00" on December 13.
    fs::create_directories(jpg + "20161214_210501");
    fs::create_directories(jpg + "20161213_080000");
    fs::create_directories(avi);
    CFrameImage frame;
    frame.Allocate(320, 240);
    for (int y = 0; y < 240; ++y) {
      // Each row gets 960 bytes, three per pixel across the width of 320, in a repeating pattern
      // so the JPEG has some texture.
      for (int x = 0; x < 960; ++x) frame.Row(y)[x] = static_cast<std::uint8_t>((x * 7 + y * 13) % 200);
    }
    // The station's own camera picture; the archive pictures below reuse the same frame at a lower
    // quality.
    ASSERT_TRUE(EncodeToFile(frame, station_ + "/camera.jpg", 80));
    // Sorted by name, the middle picture 2105010001 is the viewer's "2 / 3", and the last,
    // 2105030300, is the alarm's cover picture.
    for (const char* picture : {"20161214_210501/20161214_2105000500.jpg", "20161214_210501/20161214_2105010001.jpg",
                                "20161214_210501/20161214_2105030300.jpg", "20161213_080000/20161213_0800000000.jpg"}) {
      ASSERT_TRUE(EncodeToFile(frame, jpg + picture, 60)) << picture;
    }
    // Sizes are chosen for the page's rounding: 1500 bytes shows as "1.5 KB" and 3 × 1024 × 1024 =
    // 3145728 bytes shows as "3.0 MB". kv_avi2 is written second, so it is the newer file and is
    // listed first.
    ASSERT_TRUE(test::WriteTextFile(avi + "kv_avi1.avi", std::string(1500, 'a')));
    ASSERT_TRUE(test::WriteTextFile(avi + "kv_avi2.avi", std::string(3 * 1024 * 1024, 'b')));

  }

  // A station that records nothing of its own, so the archive stays as made here; with
  // `imagePassword`, its pictures ask for a login with it.
  void StartStation(const std::string& imagePassword = "") {
    const std::string jpg = temp_.File("archive/jpg/");
    const std::string avi = temp_.File("archive/avi/");
    // JPGDir and the logging Path point the archive at the directories SetUp filled, while
    // JPGEnable and AVIEnable are zero, so the station adds nothing to them.
    std::string settings =
        test::PictureFileCameraSettings(false, 200, 0) + kKey + "\\Archive]\n\"JPGDir\"=\"" + jpg +
        "\"\n\"JPGEnable\"=dword:00000000\n\"AVIEnable\"=dword:00000000\n\n" + kKey + "\\Logging]\n\"Path\"=\"" + avi +
        "\"\n\n" + kKey + "\\HttpServer]\n\"Port\"=dword:00000000\n\"PubArchived\"=dword:00000001\n" +
        "\"WWWEventEnable\"=dword:00000001\n\"WWWEventLogJPG\"=dword:00000001\n\"WWWEventLogOther\"=dword:00000001\n";
    if (!imagePassword.empty()) {
      // The password is stored encrypted under the key built from the station directory, the same
      // key the station derives when it reads the setting.
      settings += "\n" + std::string(kKey) + "\\Preferences]\n\"NetworkSecurity\"=dword:00000001\n\"ImagePswd\"=\"" +
                  EncryptPassword(imagePassword, BuildMachineKey(station_ + "/")) + "\"\n";
    }
    std::string err;
    // The settings go into the sandbox before the station starts; a non-zero exit fails the test
    // and shows the import's error text.
    ASSERT_EQ(sandbox_.Import(KORVAN_BINARY, settings, &err), 0) << err;
    station_process_ = std::make_unique<test::ChildProcess>(KORVAN_BINARY, std::vector<std::string>{"--headless"},
                                                            sandbox_.env, station_);
    // Ends a hung station after 240 s so the run cannot stall.
    killTimer_ = std::make_unique<test::CKillTimer>(station_process_->Pid(), std::chrono::seconds(240));
    ASSERT_TRUE(station_process_->WaitForStderrLine("running in")) << station_process_->Stderr();
    // The port is read from the station's own report after "running in" rather than fixed, and
    // zero here means the line was not found.
    webPort_ = test::PortAfter(station_process_->Stderr(), "web server on port ");
    ASSERT_GT(webPort_, 0) << station_process_->Stderr();
  }

  // The page at `place` ("#alarms", ...) as the browser has built it after its requests.
  std::string PageAt(const std::string& place) {
    // The counter gives each call its own profile directory, so nothing the browser kept from one
    // page carries into the next.
    const std::string profile = temp_.File("profile" + std::to_string(++pages_));
    // The virtual time budget lets the page's scripts and requests run before --dump-dom prints
    // the DOM, and HOME keeps the browser's files inside the temporary directory.
    test::ChildProcess chromium(
        kChromium,
        {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + profile, "--window-size=390,844", "--virtual-time-budget=8000", "--dump-dom",
         "http://127.0.0.1:" + std::to_string(webPort_) + "/" + place},
        {{"HOME", temp_.Path()}});
    test::CKillTimer limit(chromium.Pid(), std::chrono::seconds(120));
    // A non-ASSERT check so the test still gets the page text for its own messages.
    EXPECT_EQ(chromium.Wait(), 0) << chromium.Stderr();
    return chromium.Stdout();
  }

  std::string AccessLog() const { return ReadAll(station_ + "/web/logs"); }

  test::CTempDir temp_;
  // sandbox_ is built from temp_, and station_ from sandbox_, so these members must stay declared
  // in this order.
  test::StationSandbox sandbox_{temp_.Path()};
  const std::string station_ = sandbox_.station;
  std::unique_ptr<test::ChildProcess> station_process_;
  std::unique_ptr<test::CKillTimer> killTimer_;
  int webPort_ = 0;
  int pages_ = 0;
};

TEST_F(ArchiveViewBrowser, ShowsTheAlarmsByDayAPictureAndTheVideoLog) {
  ASSERT_NO_FATAL_FAILURE(StartStation());
  const std::string alarms = PageAt("#alarms");
  EXPECT_NE(At(alarms, "<section id=\"alarms-view\" class=\"archive-view\">"), std::string::npos) << alarms;
  // Two alarm directories holding 3 + 1 = 4 pictures.
  EXPECT_NE(At(alarms, "2 alarms, 4 pictures"), std::string::npos) << alarms;
  // Newest day first, each with its alarms, their times, picture counts and cover pictures.
  const std::size_t day14 = At(alarms, "Wednesday, December 14, 2016");
  const std::size_t day13 = At(alarms, "Tuesday, December 13, 2016");
  const std::size_t alarm14 = At(alarms, "href=\"#alarms/20161214_210501\"");
  const std::size_t alarm13 = At(alarms, "href=\"#alarms/20161213_080000\"");
  EXPECT_LT(day14, alarm14);
  EXPECT_LT(alarm14, day13);
  EXPECT_LT(day13, alarm13) << alarms;
  EXPECT_NE(At(alarms, "<strong>21:05:01</strong><small>3 pictures</small>"), std::string::npos) << alarms;
  EXPECT_NE(At(alarms, "<strong>08:00:00</strong><small>1 picture</small>"), std::string::npos) << alarms;
  // The Dec 14 alarm's cover is its last picture by name, followed by a ten-digit query.
  EXPECT_TRUE(std::regex_search(alarms, std::regex("src=\"kv_archivedjpg/20161214_210501/20161214_2105030300\\.jpg"
                                                   "\\?[0-9]{10}\"")))
      << alarms;

  // The trailing "/2" opens the second of the alarm's three pictures in the viewer.
  const std::string viewer = PageAt("#alarms/20161214_210501/2");
  EXPECT_NE(At(viewer, "<div id=\"picture-viewer\" class=\"picture-viewer\" role=\"dialog\" aria-modal=\"true\" "
                       "aria-labelledby=\"pv-title\">"),
            std::string::npos)
      << "the viewer is open: " << viewer;
  EXPECT_NE(At(viewer, "<span id=\"pv-count\" class=\"pv-count\">2 / 3</span>"), std::string::npos) << viewer;
  EXPECT_NE(At(viewer, "<strong id=\"pv-title\">Alarm at 21:05:01</strong>"), std::string::npos) << viewer;
  EXPECT_NE(At(viewer, "Wed, Dec 14, 2016, 21:05:01.001"), std::string::npos) << viewer;
  EXPECT_TRUE(std::regex_search(viewer, std::regex("<img id=\"pv-image\" alt=\"Alarm picture\" src=\"kv_archivedjpg/"
                                                   "20161214_210501/20161214_2105010001\\.jpg\\?[0-9]{10}\">")))
      << viewer;

  const std::string videos = PageAt("#videos");
  // 1500 + 3145728 = 3147228 bytes in total, which rounds to "3.0 MB".
  EXPECT_NE(At(videos, "2 files, 3.0 MB."), std::string::npos) << videos;
  // Newest file first, each with its times, name, size and download link.
  EXPECT_LT(At(videos, "<small>kv_avi2.avi \xC2\xB7 3.0 MB</small>"), At(videos, "<small>kv_avi1.avi \xC2\xB7 1.5 KB</small>"))
      << videos;
  EXPECT_TRUE(std::regex_search(videos, std::regex("href=\"kv_archivedavi/kv_avi2\\.avi\\?[0-9]{10}\" "
                                                   "download=\"kv_avi2\\.avi\"")))
      << videos;

  // The browser fetched the pictures from the archive, not just named them.
  station_process_->Signal(SIGTERM);
  // Waiting for the station to exit means the access log has been written out before it is read.
  station_process_->Wait();
  const std::string log = AccessLog();
  // The two cover pictures and the viewer's picture; the other Dec 14 pictures are never shown, so
  // they are not expected.
  for (const char* picture : {"kv_archivedjpg/20161214_210501/20161214_2105030300.jpg",
                              "kv_archivedjpg/20161214_210501/20161214_2105010001.jpg",
                              "kv_archivedjpg/20161213_080000/20161213_0800000000.jpg"}) {
    EXPECT_NE(log.find(picture), std::string::npos) << picture << "\n" << log;
  }
}

// With the image password on, the page asks for it, signs in and then shows the archive: a page
// of the same station types the password into the start page in a frame and copies out what the
// start page shows.
TEST_F(ArchiveViewBrowser, SignsInFirstWhenThePicturesAskForALogin) {
  ASSERT_NO_FATAL_FAILURE(StartStation("pict 9"));
  // Served from the station's own web root, the test page shares its origin with the start page in
  // the frame, which lets its script poll until the sign-in form shows, type the password and
  // submit. Six seconds later it copies the frame's body into #copy, inside the eight-second
  // budget, so --dump-dom prints what the framed page shows.
  ASSERT_TRUE(test::WriteTextFile(
      station_ + "/web/signin_test.html",
      "<!DOCTYPE html><html><body><iframe id='page' src='index.html#alarms/20161214_210501/2' width='390' "
      "height='844'></iframe><div id='copy'></div><script>\n"
      "var frame = document.getElementById('page');\n"
      "frame.onload = function () {\n"
      "  var page = frame.contentDocument;\n"
      "  (function signIn() {\n"
      "    if (page.getElementById('signin').hidden) { setTimeout(signIn, 100); return; }\n"
      "    page.getElementById('password').value = 'pict 9';\n"
      "    page.getElementById('signin-form').requestSubmit();\n"
      "  })();\n"
      "  setTimeout(function () { document.getElementById('copy').innerHTML = page.body.innerHTML; }, 6000);\n"
      "};\n</script></body></html>"));
  const std::string page = PageAt("signin_test.html");
  EXPECT_NE(At(page, "<span id=\"status\" class=\"status ok\">Signed in</span>"), std::string::npos) << page;
  EXPECT_NE(At(page, "<span id=\"pv-count\" class=\"pv-count\">2 / 3</span>"), std::string::npos) << page;
  EXPECT_TRUE(std::regex_search(page, std::regex("<img id=\"pv-image\" alt=\"Alarm picture\" src=\"kv_archivedjpg/"
                                                 "20161214_210501/20161214_2105010001\\.jpg\\?[0-9]{10}\">")))
      << page;
}

}  // namespace
}  // namespace korvan
