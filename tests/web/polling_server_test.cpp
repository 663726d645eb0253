// The polling server answers four bytes, the value as it stood when the client connected.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "web/loopback_client.h"
#include "web/polling_server.h"

namespace korvan {
namespace {

TEST(PollingServerTest, AnswersFourBytesAndEnds) {
  std::atomic<std::int32_t> alarmRunning{0};
  ListenOptions options;
  options.port = 0;
  options.bindAddress = "127.0.0.1";
  CPollListener server(options, [&] { return alarmRunning.load(); });
  ASSERT_TRUE(server.Start());
  const std::uint16_t port = server.BoundPort();

  EXPECT_EQ(test::Exchange(port, ""), std::string("\0\0\0\0", 4));
  alarmRunning = 1;
  // What the client sends is ignored.
  EXPECT_EQ(test::Exchange(port, "GET / HTTP/1.0\r\n\r\n"), std::string("\1\0\0\0", 4));
  alarmRunning = 0x01020304;
  EXPECT_EQ(test::Exchange(port, ""), std::string("\4\3\2\1", 4));
}

}  // namespace
}  // namespace korvan
