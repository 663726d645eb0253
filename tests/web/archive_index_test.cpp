// The archive view's data: the alarm folders and video log files of a small archive on disk, the
// pictures of one alarm, names that must not lead out of the archive, and the login the answer
// asks for when the image password is on.
#include "web/archive_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "archive/archive_test_support.h"
#include "common/temp_dir.h"
#include "platform/clock.h"
#include "web/login_response.h"
#include "web/web_request_dispatcher.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// 2016-12-14 21:40:00 UTC.
constexpr std::time_t kLastWrite = 1481751600;

// The archive is dated 2016 by its names; the times the file system gave its files while the
// test ran (creation, last write) become "TIME".
std::string WithoutFileTimes(const std::string& json) {
  // Matches a start, end or taken value whose year differs from the archive's own. The negative
  // lookahead leaves times parsed from names intact and masks only times taken from the file
  // system; $1 keeps the key.
  static const std::regex kFileTime("\"(start|end|taken)\":\"(?!2016-)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\"");
  return std::regex_replace(json, kFileTime, "\"$1\":\"TIME\"");
}

class ArchiveIndexTest : public ::testing::Test {
 protected:
  ArchiveIndexTest() {
    // Three dated alarm folders, a hidden .trash, one folder without a date in its name, and the
    // video directory.
    for (const char* folder : {"jpg/20161214_210501", "jpg/20161213_080000", "jpg/20161214_093000", "jpg/.trash",
                               "jpg/copied by hand", "avi"}) {
      fs::create_directories(dir_.File(folder));
    }
    // Each file's content length becomes its reported size: 5, 1 and 4 bytes here.
    Write("jpg/20161214_210501/20161214_2105010001.jpg", "12345");
    Write("jpg/20161214_210501/20161214_2105000500.jpg", "1");  // kept from before the alarm
    Write("jpg/20161214_210501/20161214_2105020250.jpg", "1234");
    Write("jpg/20161214_210501/notes.txt", "not a picture");
    // A directory named like a picture is not counted as one.
    fs::create_directory(dir_.File("jpg/20161214_210501/sub.jpg"));
    // The upper-case extension still counts: this is the fourth picture of the alarm. Its name
    // holds no time, so its file time is used.
    Write("jpg/20161214_210501/snapshot.JPG", "123");
    Write("jpg/20161213_080000/20161213_0800000000.jpg", "22");
    Write("jpg/copied by hand/b.jpg", "b");
    // A file directly under the root is no alarm, and .trash below is hidden, so neither is
    // listed.
    Write("jpg/stray.jpg", "a file in the root is no alarm");
    Write("jpg/.trash/x.jpg", "x");
    // Each video holds its own name, so kv_avi10.avi has 12 bytes and the others 11. Only
    // kv_avi<number>.avi files are listed, in descending numeric order (10, 9, 2), and kv_avi.bin
    // and notes.txt are left out.
    for (const char* video : {"kv_avi9.avi", "kv_avi10.avi", "kv_avi2.avi", "kv_avi.bin", "notes.txt"}) {
      Write(std::string("avi/") + video, video);
    }
    // Both access and modification times are pinned on one video, so its end time is fixed and
    // WithoutFileTimes leaves it alone.
    const timespec times[2] = {{kLastWrite, 0}, {kLastWrite, 0}};
    utimensat(AT_FDCWD, dir_.File("avi/kv_avi10.avi").c_str(), times, 0);
    // Both roots end in a slash; the last member is the published flag that a later test clears.
    directories_ = {dir_.File("jpg") + "/", dir_.File("avi") + "/", true};
  }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(test::WriteTextFile(dir_.File(name), text)) << name;
  }

  // A fixed zone makes kLastWrite format the same on every machine.
  test::CScopedTimeZone zone_{"UTC0"};
  test::CTempDir dir_;
  ArchiveDirectories directories_;
};

TEST_F(ArchiveIndexTest, ListsTheAlarmsAndTheVideoFilesNewestFirst) {
  const std::string json = BuildArchiveIndex(directories_, "?0123456789");
  // The cover is the first picture a second or more after the start. For the folder at 21:05:01,
  // the picture at .001 is too early and the one at 21:05:02.250 is chosen. The earlier folder's
  // only picture is at its start time, so its last picture is used. The empty folder gets an empty
  // cover.
  const std::string alarms =
      "[{\"folder\":\"copied by hand\",\"start\":\"TIME\",\"pictures\":1,\"cover\":\"b.jpg\"},"
      "{\"folder\":\"20161214_210501\",\"start\":\"2016-12-14 21:05:01\",\"pictures\":4,"
      "\"cover\":\"20161214_2105020250.jpg\"},"
      "{\"folder\":\"20161214_093000\",\"start\":\"2016-12-14 09:30:00\",\"pictures\":0,\"cover\":\"\"},"
      "{\"folder\":\"20161213_080000\",\"start\":\"2016-12-13 08:00:00\",\"pictures\":1,"
      "\"cover\":\"20161213_0800000000.jpg\"}]";
  const std::string videos =
      "[{\"file\":\"kv_avi10.avi\",\"size\":12,\"start\":\"TIME\",\"end\":\"2016-12-14 21:40:00\"},"
      "{\"file\":\"kv_avi9.avi\",\"size\":11,\"start\":\"TIME\",\"end\":\"TIME\"},"
      "{\"file\":\"kv_avi2.avi\",\"size\":11,\"start\":\"TIME\",\"end\":\"TIME\"}]";
  // The folder copied by hand has no start in its name: it is dated by its creation, today, so
  // it comes first. A cover is the first picture a second or more into the alarm, else its last.
  EXPECT_EQ(WithoutFileTimes(json), "{\"published\":true,\"alarms\":" + alarms + ",\"videos\":" + videos + "}")
      << json;
  // Without a client number, as an open station is asked, the answer is the same.
  EXPECT_EQ(BuildArchiveIndex(directories_, ""), json);
}

TEST_F(ArchiveIndexTest, ListsThePicturesOfOneAlarmInTheOrderTaken) {
  const std::string pictures =
      "[{\"file\":\"20161214_2105000500.jpg\",\"size\":1,\"taken\":\"2016-12-14 21:05:00.500\"},"
      "{\"file\":\"20161214_2105010001.jpg\",\"size\":5,\"taken\":\"2016-12-14 21:05:01.001\"},"
      "{\"file\":\"20161214_2105020250.jpg\",\"size\":4,\"taken\":\"2016-12-14 21:05:02.250\"},"
      "{\"file\":\"snapshot.JPG\",\"size\":3,\"taken\":\"TIME\"}]";
  const std::string expected = "{\"folder\":\"20161214_210501\",\"found\":true,\"pictures\":" + pictures + "}";
  // The folder can follow a client number, an empty one with a percent-encoded underscore, or no
  // "?" at all; all three decode to the same folder.
  for (const char* query : {"?0123456789&20161214_210501", "?&20161214%5f210501", "&20161214_210501"}) {
    const std::string json = BuildArchiveIndex(directories_, query);
    EXPECT_EQ(WithoutFileTimes(json), expected) << query;
  }
  // An existing empty folder is found with an empty list, unlike a missing one.
  EXPECT_EQ(BuildArchiveIndex(directories_, "?0123456789&20161214_093000"),
            "{\"folder\":\"20161214_093000\",\"found\":true,\"pictures\":[]}");
}

TEST_F(ArchiveIndexTest, NamesThatLeaveTheArchiveFindNothing) {
  // This name contains ".." yet stays inside the archive; it is still expected to find nothing.
  fs::create_directory(dir_.File("jpg/a..b"));
  Write("jpg/a..b/x.jpg", "x");
  struct Case {
    const char* query;
    const char* folder;  // as the answer names it
  };
  const Case cases[] = {
      {"?1&", ""},
      {"?1&..", ".."},
      {"?1&.", "."},
      {"?1&.trash", ".trash"},
      {"?1&../jpg/20161214_210501", "../jpg/20161214_210501"},
      {"?1&20161214_210501/.", "20161214_210501/."},
      {"?1&..%2Fjpg", "../jpg"},
      {"?1&%252e%252e", "%2e%2e"},
      {"?1&a..b", "a..b"},
      {"?1&x\\y", "x\\\\y"},
      {"?1&c:", "c:"},
      {"?1&20161214_210501%00", "20161214_210501\\u0000"},
      {"?1&stray.jpg", "stray.jpg"},
      {"?1&missing", "missing"},
      {"?1&%22%3Cb%3E", "\\\"\\u003cb\\u003e"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildArchiveIndex(directories_, c.query),
              std::string("{\"folder\":\"") + c.folder + "\",\"found\":false,\"pictures\":[]}")
        << c.query;
  }
}

TEST_F(ArchiveIndexTest, LinksInsideTheArchiveAreNeitherListedNorFollowed) {
  // Pictures and a video outside the archive, reached by a linked folder and by linked files.
  test::CTempDir outside;
  ASSERT_TRUE(test::WriteTextFile(outside.File("20161215_0000010000.jpg"), "not archived"));
  ASSERT_TRUE(test::WriteTextFile(outside.File("kv_avi99.avi"), "not archived"));
  fs::create_directory_symlink(outside.Path(), dir_.File("jpg/20161215_000000"));
  fs::create_symlink(outside.File("20161215_0000010000.jpg"), dir_.File("jpg/20161214_210501/20161214_2105030000.jpg"));
  fs::create_symlink(outside.File("kv_avi99.avi"), dir_.File("avi/kv_avi99.avi"));

  // Neither the linked folder, the linked picture nor the linked video may appear in the index.
  const std::string index = BuildArchiveIndex(directories_, "?1");
  for (const char* name : {"20161215_000000", "20161214_2105030000.jpg", "kv_avi99"}) {
    EXPECT_EQ(index.find(name), std::string::npos) << name << " in " << index;
  }
  // The alarm still counts 4 pictures; the linked one would make it 5.
  EXPECT_NE(index.find("{\"folder\":\"20161214_210501\",\"start\":\"2016-12-14 21:05:01\",\"pictures\":4,"),
            std::string::npos)
      << index;
  // Asking for the linked folder by name finds nothing either.
  EXPECT_EQ(BuildArchiveIndex(directories_, "?1&20161215_000000"),
            "{\"folder\":\"20161215_000000\",\"found\":false,\"pictures\":[]}");
  const std::string pictures = BuildArchiveIndex(directories_, "?1&20161214_210501");
  EXPECT_EQ(pictures.find("20161214_2105030000.jpg"), std::string::npos) << pictures;
  EXPECT_NE(pictures.find("20161214_2105020250.jpg"), std::string::npos) << pictures;
}

TEST_F(ArchiveIndexTest, NamesOnTheDiskStayStringsAndMissingDirectoriesListNothing) {
  fs::remove_all(dir_.File("jpg"));
  fs::create_directories(dir_.File("jpg/20161214_210501"));
  // The name holds a quote, angle brackets, a backslash and byte 0x01. Only the part before the
  // size is compared, because the taken time comes from the file system.
  Write("jpg/20161214_210501/\"<b>\\\x01.jpg", "x");
  const std::string json = BuildArchiveIndex(directories_, "?1&20161214_210501");
  EXPECT_EQ(json.substr(0, json.find(",\"size\"")),
            "{\"folder\":\"20161214_210501\",\"found\":true,\"pictures\":[{\"file\":\"\\\"\\u003cb\\u003e\\\\\\u0001.jpg\"");
  fs::remove_all(dir_.File("jpg"));
  fs::remove_all(dir_.File("avi"));
  EXPECT_EQ(BuildArchiveIndex(directories_, "?1"), "{\"published\":true,\"alarms\":[],\"videos\":[]}");
  // A default ArchiveDirectories, with no roots, answers the same as missing directories.
  EXPECT_EQ(BuildArchiveIndex({}, "?1"), "{\"published\":true,\"alarms\":[],\"videos\":[]}");
}

TEST_F(ArchiveIndexTest, AnArchiveNotPublishedListsNothing) {
  // An unpublished archive lists nothing, and even an existing folder is not found.
  directories_.published = false;
  EXPECT_EQ(BuildArchiveIndex(directories_, "?1"), "{\"published\":false,\"alarms\":[],\"videos\":[]}");
  EXPECT_EQ(BuildArchiveIndex(directories_, "?1&20161214_210501"),
            "{\"folder\":\"20161214_210501\",\"found\":false,\"pictures\":[]}");
}

// The dispatcher needs a station, but the archive address never uses it; this one reports a
// default status and ignores commands.
class CIdleStation final : public IRemoteStation {
 public:
  RemoteStatus Status() const override { return {}; }
  void Run(RemoteCommand) override {}
};

// The station's address "kv_archive.json": open like the archives, behind the image login when
// the image password is on.
TEST_F(ArchiveIndexTest, TheStationAnswersWithTheIndexAfterTheImageLogin) {
  CManualClock clock;
  CIdleStation station;
  CWebAccessLog log(clock);
  CLoginTable logins(clock);
  CWebRequestDispatcher dispatcher(dir_.Path() + "/", station, log, logins, {}, clock);
  WebAccessSettings settings;
  settings.jpgArchiveRoot = directories_.jpgRoot;
  settings.aviDirectory = directories_.aviDirectory;
  settings.imagePassword = "img";
  dispatcher.SetSettings(settings);
  // Sends one request to kv_archive.json and returns the body, or "(no reply)" when the dispatcher
  // gives none; every reply must be JSON.
  const auto answer = [&](const std::string& query) -> std::string {
    HttpRequest request;
    request.path = "kv_archive.json";
    request.query = query;
    const std::optional<HttpReply> reply = dispatcher.HandleRequest(request);
    if (!reply) return "(no reply)";
    EXPECT_EQ(reply->contentType, "application/json");
    // The string is sized to the body's length first, and CopyAt fills it from offset 0.
    std::string text(static_cast<std::size_t>(reply->body.Length()), '\0');
    reply->body.CopyAt(0, text);
    return text;
  };
  // Without network security the client number needs no login. The expected answer uses another
  // client number because the number does not change the index.
  EXPECT_EQ(answer("?0123456789&20161213_080000"), BuildArchiveIndex(directories_, "?1&20161213_080000"));

  settings.networkSecurity = true;
  dispatcher.SetSettings(settings);
  // With network security and an image password, a client that has not logged in gets no reply at
  // all, with or without a number.
  EXPECT_EQ(answer(""), "(no reply)");
  EXPECT_EQ(answer("?0123456789"), "(no reply)");
  // A challenge issued for this client is answered with a response made from the image password,
  // which logs the client in.
  const std::optional<std::string> challenge = logins.IssueChallenge("0123456789", {});
  ASSERT_TRUE(challenge);
  ASSERT_TRUE(logins.CheckResponse("0123456789", LoginResponseFor("img", *challenge), "img", LoginPurpose::kLogin, {}));
  // Once logged in, the client gets the same index as a query without a client number.
  EXPECT_EQ(answer("?0123456789"), BuildArchiveIndex(directories_, ""));
  EXPECT_EQ(answer("?0123456789&20161213_080000"), BuildArchiveIndex(directories_, "?1&20161213_080000"));

  settings.pubArchived = false;
  dispatcher.SetSettings(settings);
  // Clearing pubArchived in the settings unpublishes the archive even for a logged-in client.
  EXPECT_EQ(answer("?0123456789"), "{\"published\":false,\"alarms\":[],\"videos\":[]}");
}

}  // namespace
}  // namespace korvan
