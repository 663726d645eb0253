#pragma once
// The address this computer is reached at, as shown to users and sent in alarm mail.
#include <cstdint>
#include <string>
#include <vector>

namespace korvan {

struct InterfaceAddress {
  unsigned flags = 0;           // IFF_* of the interface
  std::uint32_t ipv4 = 0;       // network byte order, as in struct in_addr
};

// "a.b.c.d" of an address in network byte order.
std::string FormatIPv4(std::uint32_t networkOrder);

// The first address of an interface that is up and not a loopback, formatted; "127.0.0.1" when
// there is none.
std::string PickLocalAddress(const std::vector<InterfaceAddress>& addresses);

// PickLocalAddress over the IPv4 addresses of this computer's interfaces, in the system's order.
std::string GetLocalAddress();

}  // namespace korvan
