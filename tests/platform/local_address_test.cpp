/*
 * Tests the IPv4 helpers: FormatIPv4, which turns an address in network byte order into dotted
 * text; PickLocalAddress, which chooses one address from a list of interface flags and addresses;
 * and GetLocalAddress on the running machine.
 */
#include "platform/local_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>

namespace korvan {
namespace {

std::uint32_t Address(const char* text) {
  in_addr address{};
  EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
  // s_addr is in network byte order, the form that FormatIPv4 and PickLocalAddress take.
  return address.s_addr;
}

TEST(LocalAddress, FormatsBytesInNetworkOrder) {
  EXPECT_EQ(FormatIPv4(Address("192.168.1.20")), "192.168.1.20");
  EXPECT_EQ(FormatIPv4(Address("255.0.10.1")), "255.0.10.1");
}

TEST(LocalAddress, PicksTheFirstUpNonLoopbackInterface) {
  const unsigned up = IFF_UP | IFF_RUNNING;
  struct Case {
    std::vector<InterfaceAddress> addresses;
    const char* expected;
  };
  const Case cases[] = {
      {{}, "127.0.0.1"},
      {{{up | IFF_LOOPBACK, Address("127.0.0.1")}}, "127.0.0.1"},
      {{{up | IFF_LOOPBACK, Address("127.0.0.1")}, {up, Address("10.0.0.5")}}, "10.0.0.5"},
      {{{0, Address("10.0.0.5")}, {up, Address("192.168.0.9")}}, "192.168.0.9"},
      {{{up, Address("10.0.0.5")}, {up, Address("192.168.0.9")}}, "10.0.0.5"},
      {{{IFF_LOOPBACK, Address("127.0.0.2")}, {0, Address("10.1.1.1")}}, "127.0.0.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(PickLocalAddress(c.addresses), c.expected);
}

TEST(LocalAddress, ThisComputersAddressIsDottedIPv4) {
  const std::string address = GetLocalAddress();
  in_addr parsed{};
  // Only the form of the result is checked, since it depends on the machine.
  EXPECT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
}

}  // namespace
}  // namespace korvan
