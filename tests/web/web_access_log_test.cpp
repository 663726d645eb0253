/*
 * Checks the web access log. Each access becomes a line with a kind letter, local time, peer
 * address, path and optional query, buffered behind one start-of-session line. Flush appends the
 * buffer to a day file named yymmdd.txt in the set directory. Per-kind switches and a master
 * switch decide which access lines are kept. A byte bound caps the buffer while the directory
 * cannot be written and reports the dropped count on the next successful flush. Settings
 * round-trip through Save and Load, with a default directory taken from the station.
 */
#include "web/web_access_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/archive_test_support.h"
#include "common/temp_dir.h"

namespace korvan {
namespace {

// The port does not appear in the log lines; only the address does.
constexpr PeerAddress kPeer{{10, 0, 0, 7}, 5000};
constexpr const char* kStart = "********************* Start session at 31/12/2026 23:59:58 *********************\r\n";

class WebAccessLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Local time is fixed at 23:59:58 on the last day of the year, so a 5000 ms advance crosses
    // into 1 January at 00:00:03.
    clock_.SetLocal({2026, 12, 31}, 23, 59, 58);
    settings_.directory = dir_.Path() + "/";
    settings_.enabled = settings_.logHtml = settings_.logJpg = settings_.logSystem = settings_.logOther =
        settings_.logError = true;
  }

  // Declared first so the zone is in force before anything formats a time.
  test::CScopedTimeZone zone_{"UTC0"};
  test::CTempDir dir_;
  CManualClock clock_;
  WebAccessLogSettings settings_;
};

TEST_F(WebAccessLogTest, LinesWithAndWithoutQuery) {
  CWebAccessLog log(clock_);
  log.SetSettings(settings_);
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kHtml, "/srv/web/index.html", ""));
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kError, "/srv/web/missing.html", "?a=1"));
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kSystem, "Login", ""));
  // Control bytes are replaced by one space each, so CR LF becomes two spaces and ESC one. A
  // forged second line stays inside its own entry.
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kError, "/srv/web/x\r\nS forged", "?\x1b[2J"));
  // A line without a query ends with the path and one space; with a query, two spaces separate
  // them.
  EXPECT_EQ(log.Pending(), std::string(kStart) +
                               "H 31/12/2026 23:59:58  10.0.0.7: /srv/web/index.html \r\n"
                               "E 31/12/2026 23:59:58  10.0.0.7: /srv/web/missing.html  ?a=1\r\n"
                               "S 31/12/2026 23:59:58  10.0.0.7: Login \r\n"
                               "E 31/12/2026 23:59:58  10.0.0.7: /srv/web/x  S forged  ? [2J\r\n");
}

TEST_F(WebAccessLogTest, SwitchesChooseTheKindsButNeverTheSessionLines) {
  const WebAccessKind kinds[] = {WebAccessKind::kOther, WebAccessKind::kHtml, WebAccessKind::kJpg,
                                 WebAccessKind::kSystem, WebAccessKind::kError};
  // Parallel to `kinds`: each pass turns off one switch and checks that only its own kind is
  // refused.
  bool WebAccessLogSettings::*switches[] = {&WebAccessLogSettings::logOther, &WebAccessLogSettings::logHtml,
                                            &WebAccessLogSettings::logJpg, &WebAccessLogSettings::logSystem,
                                            &WebAccessLogSettings::logError};
  CWebAccessLog log(clock_);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    WebAccessLogSettings settings = settings_;
    settings.*switches[i] = false;
    log.SetSettings(settings);
    EXPECT_FALSE(log.LogAccess(kPeer, kinds[i], "x", "")) << i;
    // The next kind, wrapping from the last to the first, is still logged with the same settings.
    EXPECT_TRUE(log.LogAccess(kPeer, kinds[(i + 1) % std::size(kinds)], "x", "")) << i;
  }
  WebAccessLogSettings off = settings_;
  off.enabled = false;
  // With logging disabled, access lines are refused, but EndSession still writes the start and
  // stop lines, and Flush puts them in the day file.
  CWebAccessLog quiet(clock_);
  quiet.SetSettings(off);
  EXPECT_FALSE(quiet.LogAccess(kPeer, WebAccessKind::kError, "x", ""));
  quiet.EndSession();
  ASSERT_TRUE(quiet.Flush());
  EXPECT_EQ(test::ReadTextFile(dir_.File("261231.txt")),
            std::string(kStart) +
                "********************* Stop session at 31/12/2026 23:59:58 *********************\r\n");
}

TEST_F(WebAccessLogTest, FlushAppendsToTheFileOfTheDay) {
  // Existing content of the day file stays; Flush appends after it.
  ASSERT_TRUE(test::WriteTextFile(dir_.File("261231.txt"), "earlier\r\n"));
  CWebAccessLog log(clock_);
  log.SetSettings(settings_);
  log.LogAccess(kPeer, WebAccessKind::kJpg, "Live image", "");
  ASSERT_TRUE(log.Flush());
  EXPECT_EQ(log.Pending(), "");
  // The second Flush goes to the new day's file with no start line, since the session began before
  // midnight.
  clock_.Advance(5000);  // past midnight: the next lines go into the new day's file
  log.LogAccess(kPeer, WebAccessKind::kJpg, "Live image", "");
  ASSERT_TRUE(log.Flush());
  EXPECT_EQ(test::ReadTextFile(dir_.File("261231.txt")),
            std::string("earlier\r\n") + kStart + "J 31/12/2026 23:59:58  10.0.0.7: Live image \r\n");
  EXPECT_EQ(test::ReadTextFile(dir_.File("270101.txt")), "J 01/01/2027 00:00:03  10.0.0.7: Live image \r\n");
}

TEST_F(WebAccessLogTest, AMissingDirectoryKeepsTheLinesWithinTheirBound) {
  settings_.directory = dir_.File("later") + "/";
  const std::string line = "O 31/12/2026 23:59:58  10.0.0.7: x \r\n";
  // The bound fits the start line and exactly two access lines, so the third and fourth are
  // refused and counted.
  CWebAccessLog log(clock_, std::string(kStart).size() + 2 * line.size());
  log.SetSettings(settings_);
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kOther, "x", ""));
  // The directory does not exist yet, so Flush fails and the buffered lines stay pending.
  EXPECT_FALSE(log.Flush());
  EXPECT_TRUE(log.LogAccess(kPeer, WebAccessKind::kOther, "x", ""));
  EXPECT_FALSE(log.LogAccess(kPeer, WebAccessKind::kOther, "x", "")) << "over the bound";
  EXPECT_FALSE(log.LogAccess(kPeer, WebAccessKind::kOther, "x", ""));
  EXPECT_EQ(log.Pending(), kStart + line + line);

  std::filesystem::create_directory(dir_.File("later"));
  ASSERT_TRUE(log.Flush());
  // The two refused lines are reported once, after the kept lines, when the directory can finally
  // be written.
  EXPECT_EQ(test::ReadTextFile(dir_.File("later/261231.txt")),
            kStart + line + line +
                "********************* Log lines dropped while the log could not be written: 2 "
                "*********************\r\n");
}

TEST_F(WebAccessLogTest, SettingsComeBackFromTheSection) {
  // Settings are saved under a temporary directory named by this environment variable, so the test
  // touches no real settings.
  test::CTempEnvDir settingsDir{"KORVAN_SETTINGS_DIR"};
  test::CScopedStation station{"/srv/Korvan/", 2};
  WebAccessLogSettings loaded;
  // Before loading, the default directory is the station root plus web/logs/cam2/ for camera 2,
  // and logging is off.
  EXPECT_EQ(loaded.directory, "/srv/Korvan/web/logs/cam2/");
  EXPECT_FALSE(loaded.enabled);
  settings_.directory = "/var/log/korvan";
  settings_.logOther = false;
  ASSERT_TRUE(SaveWebAccessLogSettings(settings_));
  ASSERT_TRUE(LoadWebAccessLogSettings(loaded));
  // Loading adds a trailing slash to a directory saved without one.
  settings_.directory += "/";
  EXPECT_EQ(loaded, settings_);
  test::CScopedStation noCamera{"/srv/Korvan/", kNoCamera};
  // With no camera number the default directory has no camera subfolder.
  EXPECT_EQ(DefaultWebLogDirectory(), "/srv/Korvan/web/logs/");
}

}  // namespace
}  // namespace korvan
