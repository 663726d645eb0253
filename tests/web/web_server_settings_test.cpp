#include "web/web_server_settings.h"

#include <gtest/gtest.h>

#include <utility>

#include "archive/archive_test_support.h"
#include "settings/settings_section.h"

namespace korvan {
namespace {

class WebServerSettingsTest : public ::testing::Test {
 protected:
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CScopedStation station_{"/srv/Korvan/", 2};
};

TEST_F(WebServerSettingsTest, AFreshStationServesPort80WithItsWebRoot) {
  WebServerSettings settings;
  LoadWebServerSettings(settings);  // no section yet: the defaults stand
  EXPECT_EQ(settings, WebServerSettings{});
  EXPECT_EQ(settings.port, 80u);
  EXPECT_EQ(settings.refreshMs, 15000u);
  EXPECT_EQ(settings.jpegQuality, 50u);
  EXPECT_EQ(settings.chunkSize, 1024u);
  EXPECT_TRUE(settings.webCam);
  EXPECT_FALSE(settings.saveFile);
  EXPECT_TRUE(settings.pubArchived);
  EXPECT_EQ(settings.bindAddress, "") << "every address";
  EXPECT_EQ(settings.streamMaxFps, 10u);
  EXPECT_EQ(settings.webRoot, "/srv/Korvan/web/");
  EXPECT_EQ(settings.defaultDocument, "index.html");
  EXPECT_EQ(settings.livePath, "/srv/Korvan/web/kv_live_cam2.jpg") << "lower case below the station directory";
}

TEST_F(WebServerSettingsTest, StoredValuesComeBackAndOnesOutOfRangeKeepTheSetting) {
  WebServerSettings saved;
  saved.livePath = "/var/www/live.jpg";
  saved.saveFile = true;
  saved.port = 8080;
  saved.webCam = false;
  saved.refreshMs = 2500;
  saved.jpegQuality = 75;
  saved.chunkSize = 4096;
  saved.pubArchived = false;
  saved.bindAddress = "127.0.0.1";
  saved.streamMaxFps = 25;
  ASSERT_TRUE(SaveWebServerSettings(saved));
  WebServerSettings loaded;
  ASSERT_TRUE(LoadWebServerSettings(loaded));
  EXPECT_EQ(loaded, saved);

  CSettingsKey key;
  ASSERT_EQ(CreateSettingsSection(key, App().appTitle, "HttpServer"), kSettingsOk);
  for (const auto& [name, value] : {std::pair{"Port", 40000u}, std::pair{"WebJpegQuality", 5u},
                                    std::pair{"ChunkSize", 100u}, std::pair{"StreamMaxFps", 0u}}) {
    ASSERT_EQ(key.SetDword(name, value), kSettingsOk);
  }
  ASSERT_EQ(key.SetString("BindAddress", "localhost; rm -rf /"), kSettingsOk);
  ASSERT_TRUE(LoadWebServerSettings(loaded));
  EXPECT_EQ(loaded.port, 8080u);
  EXPECT_EQ(loaded.jpegQuality, 75u);
  EXPECT_EQ(loaded.chunkSize, 4096u);
  EXPECT_EQ(loaded.streamMaxFps, 25u);
  EXPECT_EQ(loaded.bindAddress, "127.0.0.1") << "only an IPv4 address replaces the address";
  ASSERT_EQ(key.SetDword("StreamMaxFps", 31u), kSettingsOk);
  ASSERT_EQ(key.SetString("BindAddress", ""), kSettingsOk);
  ASSERT_TRUE(LoadWebServerSettings(loaded));
  EXPECT_EQ(loaded.streamMaxFps, 25u);
  EXPECT_EQ(loaded.bindAddress, "") << "empty: every address again";
}

}  // namespace
}  // namespace korvan
