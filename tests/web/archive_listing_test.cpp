/*
 * Checks the HTML archive pages. BuildJpgArchivePage lists the dated folders under a root, or the
 * pictures of one folder, and BuildAviArchivePage lists the videos of one directory. Pages are
 * compared as exact markup, with file times masked by WithoutDates. The tests cover what is listed
 * and skipped, names that would leave the root, escaping in text and encoding in links, symbolic
 * links, a client number carried by every link, and missing directories.
 */
#include "web/archive_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "common/temp_dir.h"

namespace korvan {
namespace {

// Passed as the maker argument to every page; the footer expected below links to the same address.
constexpr const char* kMaker = "https://maker.example/";
constexpr const char* kJpgHead = "<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>\r\n";
// Script on folder and video pages: each click opens a 320x240 window whose name gets a random
// number, so each click opens a new window.
constexpr const char* kOpener =
    "<script language='JavaScript1.2'>\r\nfunction open_server(URL1String, NameString)\r\n{ \r\n"
    "n = Math.ceil((Math.random())*10000000);\r\n"
    "window.open(URL1String,NameString+n,'resizable=1,scrollbars=no,width=320,height=240');\r\n}\r\n</script>\r\n";
// Expected below every picture or video list, even an empty one, but never on the folder list of
// the root page.
constexpr const char* kSaveHint =
    "<br>Nyomja meg a jobb egergombot, majd 'Save Target As...' a file elmentesehez, majd nyissa meg a filet a "
    "helyi gepen.<br>";
// Expected at the end of every page, directly before the closing body tag.
constexpr const char* kFooter =
    "<br><font size=-2><a href='https://maker.example/'>Ezt a filet a Tessaro generalta - egy igazan olcso "
    "tobbkameras megfigyelo szoftver.</a></font></center>";

// Entry times depend on when the test made its files: each becomes "DATE".
std::string WithoutDates(const std::string& page) {
  // Pages write file times as year/month/day and time, with slashes.
  static const std::regex kDate("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
  return std::regex_replace(page, kDate, "DATE");
}

class ArchiveListingTest : public ::testing::Test {
 protected:
  ArchiveListingTest() {
    // .trash, notes.txt, the sub.jpg directory and stray.jpg are made only so that the pages can
    // be shown to skip them.
    for (const char* folder : {"20261214_210501", "20261213_080000", ".trash"}) {
      std::filesystem::create_directory(dir_.File(folder));
    }
    const std::string alarm = dir_.File("20261214_210501") + "/";
    test::WriteTextFile(alarm + "20261214_2105010001.jpg", "12345");
    test::WriteTextFile(alarm + "20261214_2105000500.jpg", "1");
    test::WriteTextFile(alarm + "notes.txt", "not a picture");
    std::filesystem::create_directory(alarm + "sub.jpg");
    test::WriteTextFile(dir_.File("stray.jpg"), "a file in the root is no folder");
  }
  std::string Root() const { return dir_.Path() + "/"; }

  test::CTempDir dir_;
};

TEST_F(ArchiveListingTest, RootListsTheDatedFolders) {
  // Folders are listed in ascending name order, the 080000 folder before the 210501 one. The
  // hidden .trash and the file stray.jpg are absent.
  const std::string page = BuildJpgArchivePage(Root(), "", kMaker);
  EXPECT_EQ(WithoutDates(page), std::string(kJpgHead) + "<H4> Archiv JPG fileok konyvtara. </h4>\r\n" +
                                    "<a href='archivedjpgs.html?20261213_080000'>20261213_080000 </a>DATE<br>\r\n"
                                    "<a href='archivedjpgs.html?20261214_210501'>20261214_210501 </a>DATE<br>\r\n" +
                                    kFooter + "</body>\r\n</html>");
}

TEST_F(ArchiveListingTest, FolderListsItsPicturesOnly) {
  // Only the two .jpg files are listed, in name order with their sizes 1 and 5; notes.txt and the
  // sub.jpg directory are not.
  const std::string page = BuildJpgArchivePage(Root(), "20261214_210501", kMaker);
  const std::string line1 =
      "<a href='kv_archivedjpg/20261214_210501/20261214_2105000500.jpg' onClick=\"open_server('kv_archivedjpg/"
      "20261214_210501/20261214_2105000500.jpg', 'ArchivedJPG'); return false;\">20261214_2105000500.jpg </a>1  "
      "DATE<br>\r\n";
  const std::string line2 =
      "<a href='kv_archivedjpg/20261214_210501/20261214_2105010001.jpg' onClick=\"open_server('kv_archivedjpg/"
      "20261214_210501/20261214_2105010001.jpg', 'ArchivedJPG'); return false;\">20261214_2105010001.jpg </a>5  "
      "DATE<br>\r\n";
  EXPECT_EQ(WithoutDates(page), std::string(kJpgHead) + "<H4> Archiv fileok  20261214_210501 </h4>\r\n" + kOpener +
                                    line1 + line2 + kSaveHint + kFooter + "</body>\r\n</html>");
}

TEST_F(ArchiveListingTest, NamesThatLeaveTheFolderListNothing) {
  std::filesystem::create_directory(dir_.File("a..b"));
  test::WriteTextFile(dir_.File("a..b") + "/x.jpg", "x");
  // Each name, raw or percent-encoded, leads out of the root, into a hidden or dotted place, or is
  // no plain folder name. The page still renders with its hint, but without picture links.
  for (const char* folder : {"..", ".", "../20261214_210501", "20261214_210501/.", "..%2F20261214_210501",
                             "%2e%2e", "a..b", "x\\y", "c:", "20261214_210501%00"}) {
    const std::string page = BuildJpgArchivePage(Root(), folder, kMaker);
    EXPECT_EQ(page.find("<a href='kv_archivedjpg"), std::string::npos) << folder;
    EXPECT_NE(page.find(kSaveHint), std::string::npos) << folder;
  }
  // The name is shown, but as text: no markup from the address bar reaches the page.
  const std::string page = BuildJpgArchivePage(Root(), "%3Cscript%3Ealert(1)%3C/script%3E", kMaker);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_NE(page.find("<H4> Archiv fileok  &lt;script&gt;alert(1)&lt;/script&gt; </h4>"), std::string::npos);
}

TEST_F(ArchiveListingTest, OddNamesAreEncodedInLinksAndEscapedInText) {
  std::filesystem::create_directory(dir_.File("it's <b>"));
  const std::string root = BuildJpgArchivePage(Root(), "", kMaker);
  // In the link the name is percent-encoded (' as %27, space as %20, < as %3C); in the link text
  // it is HTML-escaped (' as &#39;).
  EXPECT_NE(root.find("<a href='archivedjpgs.html?it%27s%20%3Cb%3E'>it&#39;s &lt;b&gt; </a>"), std::string::npos);
  test::WriteTextFile(dir_.File("it's <b>") + "/x'); alert(1); ('.jpg", "x");
  const std::string folder = BuildJpgArchivePage(Root(), "it%27s%20%3Cb%3E", kMaker);
  // Inside the script argument, the quote, parentheses and semicolons of the file name are
  // percent-encoded, so the name cannot close the string and add a call.
  EXPECT_NE(folder.find("open_server('kv_archivedjpg/it%27s%20%3Cb%3E/x%27%29%3B%20alert%281%29%3B%20%28%27.jpg'"),
            std::string::npos)
      << folder;
}

TEST_F(ArchiveListingTest, LinksInsideTheArchiveAreNeitherListedNorFollowed) {
  // Pictures outside the archive, reached by a linked folder and by a linked picture.
  test::CTempDir outside;
  test::WriteTextFile(outside.File("private.jpg"), "not archived");
  std::filesystem::create_directory_symlink(outside.Path(), dir_.File("20261215_000000"));
  std::filesystem::create_symlink(outside.File("private.jpg"), dir_.File("20261214_210501") + "/linked.jpg");

  EXPECT_EQ(BuildJpgArchivePage(Root(), "", kMaker).find("20261215_000000"), std::string::npos);
  // Naming the linked folder directly lists none of the files it reaches.
  const std::string linkedFolder = BuildJpgArchivePage(Root(), "20261215_000000", kMaker);
  EXPECT_EQ(linkedFolder.find("private"), std::string::npos) << linkedFolder;
  EXPECT_EQ(linkedFolder.find("<a href='kv_archivedjpg"), std::string::npos);
  const std::string folder = BuildJpgArchivePage(Root(), "20261214_210501", kMaker);
  EXPECT_EQ(folder.find("linked.jpg"), std::string::npos) << folder;
  EXPECT_NE(folder.find("20261214_2105010001.jpg"), std::string::npos);

  const std::string avi = dir_.File("avi") + "/";
  std::filesystem::create_directory(avi);
  test::WriteTextFile(outside.File("other.avi"), "x");
  std::filesystem::create_symlink(outside.File("other.avi"), avi + "linked.avi");
  // The video page skips a linked video the same way.
  EXPECT_EQ(BuildAviArchivePage(avi, kMaker).find("linked.avi"), std::string::npos);
}

TEST_F(ArchiveListingTest, EveryLinkCarriesTheClient) {
  // A client number goes after "?" and before "&folder" on root links, and alone after "?" on file
  // links.
  const std::string root = BuildJpgArchivePage(Root(), "", kMaker, "0123456789");
  EXPECT_NE(root.find("<a href='archivedjpgs.html?0123456789&20261214_210501'>"), std::string::npos) << root;
  const std::string folder = BuildJpgArchivePage(Root(), "20261214_210501", kMaker, "0123456789");
  EXPECT_NE(folder.find("<a href='kv_archivedjpg/20261214_210501/20261214_2105010001.jpg?0123456789' "
                        "onClick=\"open_server('kv_archivedjpg/20261214_210501/20261214_2105010001.jpg?0123456789'"),
            std::string::npos)
      << folder;
  const std::string avi = dir_.File("avi") + "/";
  std::filesystem::create_directory(avi);
  test::WriteTextFile(avi + "20261214_2100.avi", "abcdefgh");
  EXPECT_NE(BuildAviArchivePage(avi, kMaker, "0123456789")
                .find("<a href='kv_archivedavi/20261214_2100.avi?0123456789' onClick=\"open_server("
                      "'kv_archivedavi/20261214_2100.avi?0123456789'"),
            std::string::npos);
}

TEST_F(ArchiveListingTest, MissingDirectoriesGiveTitlesWithoutLines) {
  // A missing directory still gives the heading and footer. The picture root page has no script
  // and no hint, while the video page keeps both.
  EXPECT_EQ(BuildJpgArchivePage(dir_.File("none") + "/", "", kMaker),
            std::string(kJpgHead) + "<H4> Archiv JPG fileok konyvtara. </h4>\r\n" + kFooter + "</body>\r\n</html>");
  EXPECT_EQ(BuildAviArchivePage(dir_.File("none") + "/", kMaker),
            std::string("<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>") +
                "<H4> Archiv AVI fileok konyvtara. </h4>\r\n" + kOpener + kSaveHint + kFooter +
                "</center></body>\r\n</html>");
}

TEST_F(ArchiveListingTest, AviPageListsTheVideoFiles) {
  const std::string avi = dir_.File("avi") + "/";
  std::filesystem::create_directory(avi);
  test::WriteTextFile(avi + "20261214_2100.avi", "abcdefgh");
  // Only .avi files are listed; the .dat file is not. The video's 8 bytes appear after the link,
  // whose text has no space before </a>, unlike the picture links.
  test::WriteTextFile(avi + "index_CAM2.dat", "not listed");
  const std::string page = BuildAviArchivePage(avi, kMaker);
  EXPECT_EQ(WithoutDates(page),
            std::string("<html>\r\n<body bgcolor='#b8ddd3'>\r\n<center>") +
                "<H4> Archiv AVI fileok konyvtara. </h4>\r\n" + kOpener +
                "<a href='kv_archivedavi/20261214_2100.avi' onClick=\"open_server('kv_archivedavi/20261214_2100.avi', "
                "'ArchivedAVI'); return false;\">20261214_2100.avi</a> 8  DATE<br>\r\n" +
                kSaveHint + kFooter + "</center></body>\r\n</html>");
}

}  // namespace
}  // namespace korvan
