// Runs the korvan program as users and scripts do: start-up, camera instances, the settings
// store seen through export and import, the limit of four stations and of one station a camera,
// and the windowed station's start and end.
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "capture/inotify_file_watch.h"
#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "support/text_table.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using test::RunToEnd;

constexpr const char* kReadyLine = "running in";
// Generous: how long a station may take to get to a point a test waits for.
constexpr int kWaitMs = 30000;

// An export without the headers of sections that hold no value (the station creates the
// sections it reads its settings from).
std::string WithoutEmptySections(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool header = !lines[i].empty() && lines[i][0] == '[';
    const bool empty = i + 1 >= lines.size() || lines[i + 1].empty();
    // The first header is the application key itself, kept even when empty.
    if (header && empty && out.find('[') != std::string::npos) {
      if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
      continue;
    }
    out += lines[i] + "\n";
  }
  return out;
}

class StationCli : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.Path();
    stationDir_ = sandbox_.station;
    env_ = sandbox_.env;
  }
  int Run(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
    return RunToEnd(KORVAN_BINARY, args, env_, stationDir_.string(), out, err);
  }
  std::unique_ptr<ChildProcess> StartHeadless(const std::vector<std::string>& cameraArgs) {
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), cameraArgs.begin(), cameraArgs.end());
    return std::make_unique<ChildProcess>(KORVAN_BINARY, args, env_, stationDir_.string());
  }
  std::string Export(const std::vector<std::string>& cameraArgs) {
    std::vector<std::string> args{"--settings-export"};
    args.insert(args.end(), cameraArgs.begin(), cameraArgs.end());
    std::string out;
    std::string err;
    EXPECT_EQ(Run(args, &out, &err), 0) << err;
    return out;
  }
  void Import(const std::string& text, const std::vector<std::string>& cameraArgs) {
    const fs::path file = root_ / "import.reg";
    std::ofstream(file) << text;
    std::vector<std::string> args{"--settings-import", file.string()};
    args.insert(args.end(), cameraArgs.begin(), cameraArgs.end());
    std::string err;
    ASSERT_EQ(Run(args, nullptr, &err), 0) << err;
  }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
  fs::path root_;
  fs::path stationDir_;
  std::map<std::string, std::string> env_;
};

constexpr const char* kBaseKey = "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0]";

TEST_F(StationCli, FirstHeadlessStartCreatesCameraDirectoriesAndWritesOnlyTheVersion) {
  auto station = StartHeadless({"/c", "0"});
  ASSERT_TRUE(station->WaitForStderrLine(kReadyLine)) << station->Stderr();

  for (const char* dir : {"avi/CAM0", "jpg/CAM0", "web/logs/cam0"}) {
    EXPECT_TRUE(fs::is_directory(stationDir_ / dir)) << dir;
  }
  EXPECT_EQ(WithoutEmptySections(Export({})), std::string("REGEDIT4\n\n") + kBaseKey + "\n\"Version\"=\"V3.0_S\"\n");
  // The camera's sections exist once its station has looked for its settings, but a first start
  // stores no value of its own.
  EXPECT_EQ(WithoutEmptySections(Export({"/c", "0"})),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM0]\n");

  station->Signal(SIGTERM);
  EXPECT_EQ(station->Wait(), 0) << station->Stderr();
  // With the access log off, the run still leaves its session lines, in the directory made for it.
  std::string log;
  for (const auto& entry : fs::directory_iterator(stationDir_ / "web/logs/cam0")) {
    std::ifstream file(entry.path());
    log.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(log.find("Stop session"), std::string::npos) << log;
}

TEST_F(StationCli, StationWithoutCameraCreatesNoDirectoriesAndEndsOnSigint) {
  auto station = StartHeadless({});
  ASSERT_TRUE(station->WaitForStderrLine(kReadyLine)) << station->Stderr();
  station->Signal(SIGINT);
  EXPECT_EQ(station->Wait(), 0) << station->Stderr();
  for (const auto& entry : fs::directory_iterator(stationDir_)) {
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  }
}

TEST_F(StationCli, CameraOptionFormsNameTheSettingsKey) {
  const struct {
    std::vector<std::string> args;
    const char* key;
  } cases[] = {
      {{"/c", "2"}, "Tessaro 3.0 CAM2"}, {{"/c:2"}, "Tessaro 3.0 CAM2"},
      {{"/c", "12", "/x"}, "Tessaro 3.0 CAM12"}, {{"/cx5"}, "Tessaro 3.0 CAM5"},
      {{"/c"}, "Tessaro 3.0 CAM0"}, {{}, "Tessaro 3.0"},
  };
  for (const auto& c : cases) {
    const std::string header = std::string("[HKEY_CURRENT_USER\\Software\\Quendra\\") + c.key + "]\n";
    EXPECT_EQ(Export(c.args), "REGEDIT4\n\n" + header) << c.key;
  }
}

TEST_F(StationCli, NegativeCameraNumberIsRefused) {
  std::string err;
  EXPECT_NE(Run({"--headless", "/c", "-1"}, nullptr, &err), 0);
  EXPECT_NE(err.find("camera number"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(stationDir_));
}

TEST_F(StationCli, VersionCheckResetsOnlyTheUnsuffixedKey) {
  const std::string stale = std::string("REGEDIT4\n\n") + kBaseKey + "\n\"Version\"=\"v3.0_S\"\n\n" +
                            "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n\"AlarmType\"=dword:00000002\n";
  const std::string camera =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]\n\n"
      "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1\\Alarm]\n\"AlarmType\"=dword:00000003\n";
  const std::string current = std::string("REGEDIT4\n\n") + kBaseKey + "\n\"Version\"=\"V3.0_S\"\n";
  for (const char* version : {"v3.0_S", "V3.0", "V2.0_S", "V3.0_S_and_a_text_longer_than_forty_bytes_in_all"}) {
    std::string seeded = stale;
    seeded.replace(seeded.find("v3.0_S"), 6, version);
    Import(seeded, {});
    Import(camera, {"/c", "1"});
    auto station = StartHeadless({});
    ASSERT_TRUE(station->WaitForStderrLine(kReadyLine)) << station->Stderr();
    station->Signal(SIGTERM);
    ASSERT_EQ(station->Wait(), 0);
    EXPECT_EQ(WithoutEmptySections(Export({})), current) << version;
    EXPECT_EQ(WithoutEmptySections(Export({"/c", "1"})), camera) << version;
  }

  // A current key is left alone.
  const std::string kept = current + "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n\"AlarmType\"=dword:00000002\n";
  Import(kept, {});
  auto station = StartHeadless({});
  ASSERT_TRUE(station->WaitForStderrLine(kReadyLine));
  station->Signal(SIGTERM);
  ASSERT_EQ(station->Wait(), 0);
  EXPECT_EQ(WithoutEmptySections(Export({})), kept);
}

TEST_F(StationCli, ImportRefusesKeysOfAnotherCamera) {
  const std::string foreign =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2\\Alarm]\n\"AlarmType\"=dword:00000001\n"
      "\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM3\\Alarm]\n\"AlarmType\"=dword:00000001\n";
  const fs::path file = root_ / "foreign.reg";
  std::ofstream(file) << foreign;
  std::string err;
  EXPECT_NE(Run({"--settings-import", file.string(), "/c", "2"}, nullptr, &err), 0);
  EXPECT_NE(err.find("CAM3"), std::string::npos) << err;
  EXPECT_EQ(Export({"/c", "2"}), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2]\n");
}

// What the settings commands tell: the program's version, how much an import changed in which
// camera, and why a file to import cannot be read.
TEST_F(StationCli, TheCommandsSayWhatTheyDidAndWhyTheyCouldNot) {
  std::string out;
  std::string err;
  ASSERT_EQ(Run({"--version"}, &out, &err), 0) << err;
  EXPECT_TRUE(std::regex_match(out, std::regex("korvan [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << out;

  const fs::path file = root_ / "import.reg";
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM2\\Alarm]\n"
                         "\"AlarmType\"=dword:00000001\n\"Downcount\"=dword:00000005\n\"Gone\"=-\n";
  ASSERT_EQ(Run({"--settings-import", file.string(), "/c", "2"}, &out, &err), 0) << err;
  EXPECT_EQ(out, "2 values imported, 1 value and 0 keys deleted, into camera 2 (Tessaro 3.0 CAM2)\n");
  std::ofstream(file) << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Alarm]\n"
                         "\"AlarmType\"=dword:00000001\n";
  ASSERT_EQ(Run({"--settings-import", file.string()}, &out, &err), 0) << err;
  EXPECT_EQ(out, "1 value imported into the settings without a camera number (Tessaro 3.0)\n");

  EXPECT_EQ(Run({"--settings-import", "nope.reg"}, &out, &err), 1);
  EXPECT_EQ(err, "korvan: cannot read nope.reg: No such file or directory\n");
  EXPECT_EQ(Run({"--settings-import", root_.string()}, &out, &err), 1);
  EXPECT_EQ(err, "korvan: cannot read " + root_.string() + ": Is a directory\n");
}

// A stored value beyond its range is not replaced silently: the start names it, with the value
// used instead, on standard error and in the alarm log.
TEST_F(StationCli, AStoredPortOutOfRangeIsNamedAtTheStart) {
  // 35107 is a port, but above those the station offers; the web server stays off, so the port
  // used instead is never taken on this machine.
  Import(std::string("REGEDIT4\n\n") + kBaseKey + "\n\"Version\"=\"V3.0_S\"\n\n" +
             "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\Preferences]\n\"WebServer\"=dword:00000000\n\n"
             "[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0\\HttpServer]\n\"Port\"=dword:00008923\n",
         {});
  const std::string notice = "stored setting HttpServer\\Port=35107 is outside 0 to 32768: 80 is used";
  auto station = StartHeadless({});
  ASSERT_TRUE(station->WaitForStderrLine(notice)) << station->Stderr();
  station->Signal(SIGTERM);
  EXPECT_EQ(station->Wait(), 0) << station->Stderr();
  const std::string& err = station->Stderr();
  EXPECT_EQ(err.find(notice), err.rfind(notice)) << "named once: " << err;
  std::ifstream log(stationDir_ / "alarm.log");
  std::stringstream logText;
  logText << log.rdbuf();
  EXPECT_NE(logText.str().find(notice), std::string::npos) << logText.str();
}

TEST_F(StationCli, AFifthStationIsRefusedUntilOneOfFourEnds) {
  std::vector<std::unique_ptr<ChildProcess>> stations;
  for (int camera = 0; camera < 4; ++camera) {
    stations.push_back(StartHeadless({"/c", std::to_string(camera)}));
    ASSERT_TRUE(stations.back()->WaitForStderrLine(kReadyLine)) << stations.back()->Stderr();
  }
  std::string err;
  EXPECT_EQ(Run({"--headless", "/c", "4"}, nullptr, &err), 1);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_FALSE(fs::exists(stationDir_ / "avi/CAM4"));

  stations[1]->Signal(SIGKILL);
  stations[1]->Wait();
  auto replacement = StartHeadless({"/c", "4"});
  ASSERT_TRUE(replacement->WaitForStderrLine(kReadyLine)) << replacement->Stderr();

  for (auto* s : {stations[0].get(), stations[2].get(), stations[3].get(), replacement.get()}) {
    s->Signal(SIGTERM);
    EXPECT_EQ(s->Wait(), 0);
  }
}

TEST_F(StationCli, ASecondStationForARunningCameraIsRefused) {
  const struct {
    std::vector<std::string> camera;
    std::vector<std::string> sameCamera;  // another way of writing it
    const char* refusal;
  } cases[] = {
      {{"/c", "2"}, {"/c:2"}, "korvan: a station for camera 2 is running already\n"},
      {{}, {}, "korvan: a station without a camera number is running already\n"},
  };
  for (const auto& c : cases) {
    auto first = StartHeadless(c.camera);
    ASSERT_TRUE(first->WaitForStderrLine(kReadyLine)) << first->Stderr();

    std::vector<std::string> headless{"--headless"};
    headless.insert(headless.end(), c.sameCamera.begin(), c.sameCamera.end());
    std::string err;
    EXPECT_EQ(Run(headless, nullptr, &err), 1);
    EXPECT_EQ(err, c.refusal);

    // The windowed station is held to the same rule.
    env_["QT_QPA_PLATFORM"] = "offscreen";
    EXPECT_EQ(Run(c.sameCamera, nullptr, &err), 1);
    EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    env_.erase("QT_QPA_PLATFORM");

    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(), 0) << first->Stderr();
  }
  // The station without a number and camera 0 are two cameras.
  auto noNumber = StartHeadless({});
  auto camera0 = StartHeadless({"/c", "0"});
  for (auto* s : {noNumber.get(), camera0.get()}) {
    ASSERT_TRUE(s->WaitForStderrLine(kReadyLine)) << s->Stderr();
    s->Signal(SIGTERM);
    EXPECT_EQ(s->Wait(), 0);
  }
}

TEST_F(StationCli, WindowedStationWithoutADisplayEndsWithOneLine) {
  // No display named; xcb asked for without a display; a display named that does not answer.
  const std::map<std::string, std::string> cases[] = {
      {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}},
      {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":9987"}},
  };
  for (const auto& display : cases) {
    for (const auto& [name, value] : display) env_[name] = value;
    std::string err;
    EXPECT_EQ(Run({"/c", "1"}, nullptr, &err), 1) << display.at("DISPLAY");
    EXPECT_EQ(err,
              "korvan: no display found for the station's window; korvan --headless runs the station "
              "without a window\n");
    EXPECT_FALSE(fs::exists(stationDir_ / "avi/CAM1"));
  }
}

TEST_F(StationCli, SigtermWhileTheFirstDeviceChoiceIsOpenEndsTheWindowedStation) {
  fs::copy(fs::path(KORVAN_SOURCE_DIR) / "resources/station", stationDir_, fs::copy_options::recursive);
  env_["QT_QPA_PLATFORM"] = "offscreen";
  // A camera without settings: its first start asks for the capture device in a dialog, right
  // after the station has created the camera's settings file to look for a choice.
  const fs::path cameraSettings = root_ / "settings" / "Tessaro 3.0 CAM1";
  CInotifyFileWatch watch;
  watch.Watch(cameraSettings.string());
  ASSERT_TRUE(watch.IsWatching());
  ChildProcess station(KORVAN_BINARY, {"/c", "1"}, env_, stationDir_.string());
  while (!fs::exists(cameraSettings)) {
    ASSERT_TRUE(watch.WaitForChange(kWaitMs)) << "no settings looked for: " << station.Stderr();
  }

  station.Signal(SIGTERM);
  if (station.WaitForStderrLine(kReadyLine)) {
    station.Signal(SIGTERM);
    station.Wait();
    FAIL() << "the station ran on after SIGTERM: " << station.Stderr();
  }
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
}

TEST_F(StationCli, WindowedStationWithoutItsSkinEndsWithOneLine) {
  env_["QT_QPA_PLATFORM"] = "offscreen";
  std::string err;
  EXPECT_EQ(Run({"/c", "1"}, nullptr, &err), 1);
  EXPECT_NE(err.find("korvan: the skin could not be loaded from "), std::string::npos) << err;
  EXPECT_EQ(err.find("running in"), std::string::npos) << err;
}

TEST_F(StationCli, WindowedStationShowsItsSplashAndEndsOnSigterm) {
  fs::copy(fs::path(KORVAN_SOURCE_DIR) / "resources/station", stationDir_, fs::copy_options::recursive);
  env_["QT_QPA_PLATFORM"] = "offscreen";
  // A camera chosen already (none), so no selection dialog waits for an answer.
  Import("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1\\Capture]\n"
         "\"DeviceType\"=dword:00000000\n", {"/c", "1"});
  ChildProcess station(KORVAN_BINARY, {"/c", "1"}, env_, stationDir_.string());
  ASSERT_TRUE(station.WaitForStderrLine(kReadyLine)) << station.Stderr();
  EXPECT_TRUE(fs::is_directory(stationDir_ / "avi/CAM1"));
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
}

// A station whose settings file is damaged says where and refuses to run, in both modes, and
// leaves the file alone.
TEST_F(StationCli, StationWithADamagedSettingsFileRefusesToStart) {
  fs::copy(fs::path(KORVAN_SOURCE_DIR) / "resources/station", stationDir_, fs::copy_options::recursive);
  const fs::path file = root_ / "settings" / "Tessaro 3.0 CAM1";
  std::string deep = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1";
  for (int level = 0; level < 10'000; ++level) deep += "\\a";
  deep += "]\n";
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {"REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1]\n\"A\"=?\n",
       "line 3: value must be \"text\", dword:XXXXXXXX or -"},
      {deep, "line 2: key is more than 32 levels below HKEY_CURRENT_USER\\Software\\Quendra\\Tessaro 3.0 CAM1"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(test::WriteTextFile(file.string(), c.text));
    const std::string line = "korvan: the settings cannot be read: " + file.string() + ": " + c.why + "\n";
    std::string err;
    EXPECT_EQ(Run({"--headless", "/c", "1"}, nullptr, &err), 1);
    EXPECT_EQ(err, line);
    EXPECT_EQ(test::ReadTextFile(file.string()), c.text);
    EXPECT_FALSE(fs::exists(stationDir_ / "avi/CAM1")) << "nothing set up for a station that does not run";
  }

  // The window shows the reason in a message box, through the text table, until it is closed.
  env_["QT_QPA_PLATFORM"] = "offscreen";
  const fs::path titles = stationDir_ / "titles.txt";
  CInotifyFileWatch watch;
  watch.Watch(titles.string());
  ChildProcess station(KORVAN_BINARY, {"/c", "1"}, env_, stationDir_.string());
  ASSERT_TRUE(station.WaitForStderrLine("the settings cannot be read")) << station.Stderr();
  const std::string key = "Message-The settings of this station cannot be read";
  auto recorded = [&] {
    std::string clear;
    for (const auto& [k, text] : CTextTable::DecodeFile(test::ReadTextFile(titles.string()))) clear += k + "\n";
    return clear.find(key) != std::string::npos;
  };
  while (!recorded()) ASSERT_TRUE(watch.WaitForChange(kWaitMs)) << "no message looked up: " << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 1);
  EXPECT_EQ(station.Stderr().find("running in"), std::string::npos) << station.Stderr();
  EXPECT_NE(station.Stderr().find(file.string() + ": line 2: key is more than 32 levels"), std::string::npos)
      << station.Stderr();
  EXPECT_EQ(test::ReadTextFile(file.string()), deep);
}

}  // namespace
}  // namespace korvan
