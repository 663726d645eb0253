/*
 * Checks ParseCliArguments, which separates the program's own long options from the station
 * command line, picks one run mode and reports any problem in error, which stays empty on success.
 * The remaining station words are joined with single spaces into commandLine, and the camera is
 * read from them. Each mode option carries its own values, and options that belong to one mode are
 * refused without it.
 */
#include "app/cli_arguments.h"

#include <gtest/gtest.h>

namespace korvan {
namespace {

TEST(CliArguments, SplitsRunModeFromStationCommandLine) {
  // "--headless" sets the mode and is taken out, while "/c 2" stays as the command line and gives
  // camera 2.
  auto r = ParseCliArguments({"--headless", "/c", "2"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::Headless);
  EXPECT_EQ(r.arguments.commandLine, "/c 2");
  EXPECT_EQ(r.arguments.camera, 2);

  // A mode option may also come after the station words.
  r = ParseCliArguments({"/c", "12", "/x", "--settings-export"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::SettingsExport);
  EXPECT_EQ(r.arguments.camera, 12);

  r = ParseCliArguments({"--settings-import", "seed.reg", "/c:3"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::SettingsImport);
  EXPECT_EQ(r.arguments.importFile, "seed.reg");
  EXPECT_EQ(r.arguments.camera, 3);

  // Replay takes a source plus profile, mask and custom files; --small and --map are flags that
  // the refusals below accept only with --replay.
  r = ParseCliArguments({"--replay", "footage", "--profile", "3", "--small", "--mask", "m.dat", "--custom", "c.mdp", "--map"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::Replay);
  EXPECT_EQ(r.arguments.replay.source, "footage");
  EXPECT_EQ(r.arguments.replay.profile, 3);
  EXPECT_TRUE(r.arguments.replay.smallImage && r.arguments.replay.printMap);
  EXPECT_EQ(r.arguments.replay.maskFile, "m.dat");
  EXPECT_EQ(r.arguments.replay.customFile, "c.mdp");

  r = ParseCliArguments({"--demo-feeder", "demo/frame.jpg", "--size", "320x240"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::DemoFeeder);
  EXPECT_EQ(r.arguments.demoFeeder.path, "demo/frame.jpg");
  EXPECT_EQ(r.arguments.demoFeeder.width, 320);
  EXPECT_EQ(r.arguments.demoFeeder.height, 240);
  // Without --size the demo feeder uses 640 by 480.
  r = ParseCliArguments({"--demo-feeder", "f.jpg"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.demoFeeder.width, 640);
  EXPECT_EQ(r.arguments.demoFeeder.height, 480);

  r = ParseCliArguments({"--texts-export", "de.txt"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::TextsExport);
  EXPECT_EQ(r.arguments.textsFile, "de.txt");
  r = ParseCliArguments({"--texts-import", "de.txt"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::TextsImport);
  EXPECT_EQ(r.arguments.textsFile, "de.txt");

  r = ParseCliArguments({"--version"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::Version);

  // No arguments opens the window and leaves the camera unset.
  r = ParseCliArguments({});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.mode, RunMode::Window);
  EXPECT_FALSE(r.arguments.camera.has_value());
}

TEST(CliArguments, RefusesUnusableArguments) {
  // Each case must fail: an option missing its value, two modes at once, station words or another
  // mode next to export, import, version or demo feeder, replay or demo options without their
  // mode, a profile or camera that is not a non-negative number, and a size that is not two
  // positive numbers within range.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/c", "-1"}, {"--headless", "/c -7"}, {"--settings-import"}, {"--bogus"},
           {"--headless", "--settings-export"}, {"--replay"}, {"--replay", "d", "--profile", "x"},
           {"--replay", "d", "--profile", "-1"}, {"--replay", "d", "--profile", "2x"}, {"--map"},
           {"--headless", "--small"}, {"--demo-feeder"}, {"--demo-feeder", "f.jpg", "/c", "1"},
           {"--demo-feeder", "f.jpg", "--headless"}, {"--headless", "--size", "320x240"},
           {"--demo-feeder", "f.jpg", "--size", "320"}, {"--demo-feeder", "f.jpg", "--size", "0x240"},
           {"--demo-feeder", "f.jpg", "--size", "320x-2"}, {"--demo-feeder", "f.jpg", "--size", "99999x99999"},
           {"--demo-feeder", "f.jpg", "--size", "32ox240"}, {"--texts-export"}, {"--texts-import"},
           {"--texts-export", "a.txt", "--texts-import", "b.txt"}, {"--texts-import", "a.txt", "/c", "1"},
           {"--texts-export", "a.txt", "--headless"}, {"--version", "--headless"}, {"--version", "/c", "1"}}) {
    EXPECT_NE(ParseCliArguments(args).error, "") << args.front();
  }
}

}  // namespace
}  // namespace korvan
