// Reply bodies: pieces copied from memory or from a file, with 64-bit offsets and sizes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/temp_dir.h"
#include "web/http_reply.h"

namespace korvan {
namespace {

TEST(HttpReplyTest, CopiesPiecesOfATextBody) {
  const ResponseBody body = ResponseBody::FromText("0123456789");
  char piece[4];
  // Length is the number of bytes in the text.
  EXPECT_EQ(body.Length(), 10);
  // CopyAt copies from the offset up to the size of the array passed (four bytes here) and returns
  // how many bytes it copied.
  EXPECT_EQ(body.CopyAt(0, piece), 4);
  EXPECT_EQ(std::string(piece, 4), "0123");
  // Offset 8 in a 10-byte body leaves 10 - 8 = 2 bytes.
  EXPECT_EQ(body.CopyAt(8, piece), 2);
  EXPECT_EQ(std::string(piece, 2), "89");
  // At the very end the copy is empty (0); past the end it is an error (-1).
  EXPECT_EQ(body.CopyAt(10, piece), 0);
  EXPECT_EQ(body.CopyAt(11, piece), -1);
}

TEST(HttpReplyTest, SharedBodiesAreSentFromTheSharedBytes) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'j', 'p', 'e', 'g'});
  const ResponseBody body = ResponseBody::FromShared(bytes);
  // A count of 2 means the test's pointer and the body's pointer share the same bytes.
  EXPECT_EQ(bytes.use_count(), 2) << "held, not copied";
  char piece[8];
  EXPECT_EQ(body.Length(), 4);
  EXPECT_EQ(body.CopyAt(1, piece), 3);
  EXPECT_EQ(std::string(piece, 3), "peg");
  // A null pointer gives an empty body rather than a failure.
  EXPECT_EQ(ResponseBody::FromShared(nullptr).Length(), 0);
}

TEST(HttpReplyTest, FileBodiesBeyondFourGigabytesAndFilesCutShort) {
  test::CTempDir dir;
  const std::string path = dir.File("huge.bin");
  // This is above 2^32 = 4294967296, so the offsets and the length need 64 bits.
  constexpr std::int64_t kHuge = 5'000'000'000;
  {
    COwnedFd writer(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(writer.IsOpen());
    // Sparse: only the last bytes take room on the disk.
    ASSERT_EQ(::pwrite(writer.Get(), "tail", 4, kHuge - 4), 4);
  }
  // The length is given by the caller and is not read from the file.
  const ResponseBody body =
      ResponseBody::FromFile(COwnedFd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)), kHuge);
  char piece[8];
  // Offset 4999999996 reaches the four bytes written at the end.
  EXPECT_EQ(body.CopyAt(kHuge - 4, piece), 4);
  EXPECT_EQ(std::string(piece, 4), "tail");
  // The 64-bit length is written in decimal, and an empty content type leaves the header value
  // empty.
  EXPECT_EQ(BuildOkHeader("", body.Length()),
            "HTTP/1.0 200 OK\r\nServer: Tamblin Server v0.1\r\nContent-type: \r\n"
            "Content-length: 5000000000\r\n\r\n");

  // The file became shorter than the length already announced.
  ASSERT_EQ(::truncate(path.c_str(), kHuge - 6), 0);
  // After truncation only 2 of the 8 requested bytes still exist, and CopyAt reports -1 instead of
  // a short count.
  EXPECT_EQ(body.CopyAt(kHuge - 8, piece), -1);
}

}  // namespace
}  // namespace korvan
