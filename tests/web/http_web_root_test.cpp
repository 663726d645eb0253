// Opening files below the web root: both ways of resolving refuse every way out of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/temp_dir.h"
#include "web/http_web_root.h"

namespace korvan {
namespace {

using OpenFunction = WebFileOutcome (*)(const std::string&, std::string_view, WebFile&);

// Each TEST_P runs once for each resolver listed in INSTANTIATE_TEST_SUITE_P, and the resolvers
// share one signature: the root, a path relative to it, and a WebFile to fill.
class HttpWebRootTest : public ::testing::TestWithParam<OpenFunction> {
 protected:
  // The root gets two pages, a dot file, three links (to a file outside it, to the temp directory
  // above it, and a relative one from sub) and a FIFO, while secret.txt is created outside web.
  void SetUp() override {
    root_ = dir_.File("web");
    std::filesystem::create_directories(root_ + "/sub");
    ASSERT_TRUE(test::WriteTextFile(root_ + "/index.html", "<p>home</p>"));
    ASSERT_TRUE(test::WriteTextFile(root_ + "/sub/page.html", "page"));
    ASSERT_TRUE(test::WriteTextFile(root_ + "/.hidden", "dot"));
    ASSERT_TRUE(test::WriteTextFile(dir_.File("secret.txt"), "secret"));
    std::filesystem::create_symlink(dir_.File("secret.txt"), root_ + "/out_file");
    std::filesystem::create_symlink(dir_.Path(), root_ + "/out_dir");
    std::filesystem::create_symlink("../secret.txt", root_ + "/sub/relative_out");
    // Opening a FIFO for reading blocks until a writer appears, so this entry checks that the
    // resolver refuses it without waiting.
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
  }

  WebFileOutcome Open(std::string_view path, std::string* content = nullptr) {
    WebFile file;
    const WebFileOutcome outcome = GetParam()(root_, path, file);
    // Content is read only when the file was opened, which lets the refusal tests pass no buffer.
    if (outcome == WebFileOutcome::kOpened && content != nullptr) {
      content->resize(static_cast<std::size_t>(file.size));
      // pread at offset 0 reads exactly file.size bytes, so the check also shows that the
      // descriptor and the reported size agree.
      EXPECT_EQ(::pread(file.fd.Get(), content->data(), content->size(), 0), file.size);
    }
    return outcome;
  }

  test::CTempDir dir_;
  std::string root_;
};

TEST_P(HttpWebRootTest, OpensRegularFilesBelowTheRoot) {
  std::string content;
  EXPECT_EQ(Open("index.html", &content), WebFileOutcome::kOpened);
  EXPECT_EQ(content, "<p>home</p>");
  EXPECT_EQ(Open("sub/page.html", &content), WebFileOutcome::kOpened);
  EXPECT_EQ(content, "page");
  EXPECT_EQ(Open("missing.html"), WebFileOutcome::kMissing);
  EXPECT_EQ(Open("nodir/missing.html"), WebFileOutcome::kMissing);
}

TEST_P(HttpWebRootTest, RefusesEverythingElse) {
  // The paths cover links that leave the root, "..", dot names, a directory, an empty path, an
  // absolute path and a file used as a directory.
  for (const char* path : {"out_file", "out_dir/secret.txt", "sub/relative_out", "../secret.txt",
                           "sub/../../secret.txt", ".hidden", "sub/.", "fifo", "sub", "", "/etc/passwd",
                           "index.html/x"}) {
    SCOPED_TRACE(path);
    const WebFileOutcome outcome = Open(path);
    EXPECT_NE(outcome, WebFileOutcome::kOpened);
  }
  // A directory or a FIFO is there but is not a file to send.
  EXPECT_EQ(Open("fifo"), WebFileOutcome::kRefused);
  // Only the FIFO and the directory must be kRefused; the other paths just must not open, so
  // either kRefused or kMissing passes.
  EXPECT_EQ(Open("sub"), WebFileOutcome::kRefused);
}

INSTANTIATE_TEST_SUITE_P(BothResolvers, HttpWebRootTest,
                         ::testing::Values(&OpenBeneathRoot, &OpenBeneathRootByComponents));

}  // namespace
}  // namespace korvan
