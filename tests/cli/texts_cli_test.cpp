// Runs korvan --texts-export and --texts-import as a translator does, and a station that reads
// the translation made with them.
#include <signal.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/child_process.h"
#include "common/station_sandbox.h"
#include "common/temp_dir.h"
#include "support/text_table.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::WriteTextFile;

// Each test gets its own sandboxed station directory inside a temporary directory, and every run
// of the binary uses the sandbox environment and starts there, so titles.txt is read and written
// in that directory.
class TextsCli : public ::testing::Test {
 protected:
  std::string StationDir() const { return sandbox_.station; }
  std::string Titles() const { return StationDir() + "/titles.txt"; }
  // Returns the exit status of the binary once it has ended; its standard error lands in `err`
  // when one is given, and its standard output is not kept.
  int Run(const std::vector<std::string>& args, std::string* err = nullptr) {
    return test::RunToEnd(KORVAN_BINARY, args, Env(), StationDir(), nullptr, err);
  }
  const std::map<std::string, std::string>& Env() const { return sandbox_.env; }

  test::CTempDir temp_;
  test::StationSandbox sandbox_{temp_.Path()};
};

TEST_F(TextsCli, ExportImportExportIsByteIdentical) {
  // The key repeated in the last record checks that the round trip keeps both records instead of
  // merging them; CRLF, a backslash and Cyrillic text test the escaping.
  const std::vector<std::pair<std::string, std::string>> table = {
      {"Dialog-Alarm settings", "Alarm settings"},
      {"Message-Two lines", "Line one\r\nline two"},
      {"Global-Path", "C:\\Tessaro\\"},
      {"Dialog-Select Capture Device", "Выбор устройства"},
      {"Dialog-Alarm settings", "a second record of one key"},
  };
  // The station's own on-disk form of the table, so that the imported file can be compared with it
  // byte for byte.
  const std::string scrambled = CTextTable::EncodeFile(table);
  ASSERT_TRUE(WriteTextFile(Titles(), scrambled));

  std::string err;
  const std::string first = temp_.File("first.txt");
  ASSERT_EQ(Run({"--texts-export", first}, &err), 0) << err;
  const std::string exported = ReadTextFile(first);
  // Five records give exactly five lines, so the CRLF inside the second value cannot reach the
  // export as a raw line break.
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 5) << exported;
  ASSERT_EQ(Run({"--texts-import", first}, &err), 0) << err;
  EXPECT_EQ(ReadTextFile(Titles()), scrambled) << "the table is written as the station writes it";
  const std::string second = temp_.File("second.txt");
  ASSERT_EQ(Run({"--texts-export", second}, &err), 0) << err;
  EXPECT_EQ(ReadTextFile(second), exported);
  // Only titles.txt may remain: an import that leaves a temporary or backup file beside it fails
  // here.
  for (const auto& entry : fs::directory_iterator(StationDir())) {
    EXPECT_EQ(entry.path().filename(), "titles.txt") << "left behind";
  }
}

TEST_F(TextsCli, AMalformedTranslationIsRefusedWithItsLineAndChangesNothing) {
  const std::string scrambled = CTextTable::EncodeFile({{"Global-Warning", "Warning"}});
  ASSERT_TRUE(WriteTextFile(Titles(), scrambled));
  const std::string translation = temp_.File("de.txt");
  ASSERT_TRUE(WriteTextFile(translation, ";Global-Warning;Achtung;\n\n;Global-Start;Start\n"));

  std::string err;
  EXPECT_EQ(Run({"--texts-import", translation}, &err), 1);
  // rfind from position 0 matches only at the start, so the message must begin with the file and
  // line.
  EXPECT_EQ(err.rfind("korvan: " + translation + ":3: ", 0), 0U) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  // The refusal comes before anything is written, so the table keeps its exact bytes.
  EXPECT_EQ(ReadTextFile(Titles()), scrambled);

  // Nothing to export gives a reason, not an empty file.
  fs::remove(Titles());
  EXPECT_EQ(Run({"--texts-export", temp_.File("out.txt")}, &err), 1);
  EXPECT_NE(err.find("titles.txt"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(temp_.File("out.txt")));
}

TEST_F(TextsCli, AStationSpeaksTheImportedTranslation) {
  // A first headless start has no capture device and says so in the table's words.
  const std::string translation = temp_.File("de.txt");
  // The line starting with # is accepted by the import, since it must exit 0.
  ASSERT_TRUE(WriteTextFile(translation,
                            "# German\n;Global-Warning;Achtung;\n"
                            ";Global-There was an error while initializing capture device.;"
                            "Die Kamera lässt sich nicht öffnen.;\n"));
  std::string err;
  ASSERT_EQ(Run({"--texts-import", translation}, &err), 0) << err;

  test::ChildProcess station(KORVAN_BINARY, {"--headless", "/c", "0"}, Env(), StationDir());
  ASSERT_TRUE(station.WaitForStderrLine("running in")) << station.Stderr();
  station.Signal(SIGTERM);
  EXPECT_EQ(station.Wait(), 0) << station.Stderr();
  // The translated message, then the line naming the cause (joined by a space on standard error).
  EXPECT_NE(station.Stderr().find("korvan: Achtung: Die Kamera lässt sich nicht öffnen. no camera chosen yet"),
            std::string::npos)
      << station.Stderr();
}

}  // namespace
}  // namespace korvan
