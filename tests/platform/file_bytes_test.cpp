#include "platform/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/temp_dir.h"

namespace korvan {
namespace {

TEST(FileBytes, WriteThenReadRoundTrips) {
  test::CTempDir dir;
  const std::string path = dir.File("data.bin");
  std::vector<std::uint8_t> data(200000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  std::string error;
  ASSERT_TRUE(WriteFileReplacing(path, data, &error)) << error;
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(ReadFileBytes(path, read, 1 << 20, &error)) << error;
  EXPECT_EQ(read, data);

  // Created with the ordinary permissions, not the private ones of a temporary file.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(FileBytes, ReadRefusesLargeFilesAndNonFiles) {
  test::CTempDir dir;
  const std::string path = dir.File("big.bin");
  ASSERT_TRUE(WriteFileReplacing(path, std::vector<std::uint8_t>(1001, 1)));
  std::vector<std::uint8_t> read;
  std::string error;
  EXPECT_FALSE(ReadFileBytes(path, read, 1000, &error));
  EXPECT_NE(error.find("larger"), std::string::npos) << error;
  EXPECT_TRUE(ReadFileBytes(path, read, 1001));
  EXPECT_EQ(read.size(), 1001u);
  EXPECT_FALSE(ReadFileBytes(dir.Path(), read, 1000, &error));
  EXPECT_FALSE(ReadFileBytes(dir.File("none"), read, 1000, &error));
  EXPECT_TRUE(read.empty());
}

// A FIFO without a writer, a device and a directory in place of a file: every open returns at
// once (a blocking open of the FIFO would wait for ever) and refuses it.
TEST(FileBytes, NonFilesAreRefusedWithoutWaiting) {
  test::CTempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = dir.File("zero");
  std::filesystem::create_symlink("/dev/zero", device);
  const std::string directory = dir.File("sub");
  std::filesystem::create_directory(directory);
  for (const std::string& path : {fifo, device, directory}) {
    std::vector<std::uint8_t> read;
    std::string error;
    EXPECT_EQ(ReadFileLimited(path, read, 1 << 20, &error), FileReadResult::kRefused) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    int fd = -1;
    EXPECT_EQ(OpenRegularFile(path, fd), FileReadResult::kRefused) << path;
    EXPECT_EQ(fd, -1);
    error.clear();
    EXPECT_EQ(OpenForAppending(path, &error), -1) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  std::vector<std::uint8_t> read;
  EXPECT_EQ(ReadFileLimited(dir.File("none"), read, 10), FileReadResult::kMissing);
  // Appending creates a missing file.
  const int fd = OpenForAppending(dir.File("new.log"));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
  EXPECT_EQ(std::filesystem::file_size(dir.File("new.log")), 1u);
}

TEST(FileBytes, FailedRenameLeavesNoTemporaryFile) {
  test::CTempDir dir;
  // A directory in the way makes the rename fail after the data was written.
  std::filesystem::create_directory(dir.File("target"));
  std::filesystem::create_directory(dir.File("target/inside"));
  std::string error;
  EXPECT_FALSE(WriteFileReplacing(dir.File("target"), std::vector<std::uint8_t>(10, 2), &error));
  EXPECT_NE(error.find("target"), std::string::npos) << error;
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace korvan
