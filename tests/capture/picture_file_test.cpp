#include "capture/picture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/temp_dir.h"

namespace korvan {
namespace {

TEST(PictureFile, ReadsRegularFilesAndTellsVersionsApart) {
  test::CTempDir dir;
  const std::string path = dir.File("camera.jpg");
  std::vector<std::uint8_t> bytes;
  FileIdentity first;
  FileIdentity second;
  EXPECT_EQ(ReadPictureFile(path, bytes, first), PictureFileState::kMissing);
  EXPECT_FALSE(StatPictureFile(path, first));

  ASSERT_TRUE(test::WriteTextFile(path, "first"));
  ASSERT_EQ(ReadPictureFile(path, bytes, first), PictureFileState::kRead);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first");
  FileIdentity stated;
  ASSERT_TRUE(StatPictureFile(path, stated));
  EXPECT_EQ(stated, first);

  ASSERT_TRUE(test::WriteTextFile(path, "second!"));
  ASSERT_EQ(ReadPictureFile(path, bytes, second), PictureFileState::kRead);
  EXPECT_FALSE(second == first);

  EXPECT_EQ(ReadPictureFile(dir.Path(), bytes, second), PictureFileState::kUnreadable);
  EXPECT_FALSE(StatPictureFile(dir.Path(), second)) << "a directory is no picture";
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(ReadPictureFile(dir.File("fifo"), bytes, second), PictureFileState::kUnreadable);
}

}  // namespace
}  // namespace korvan
