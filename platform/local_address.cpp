/*
 * Lists this machine's IPv4 interface addresses with getifaddrs and picks the first one that is up
 * and not a loopback, falling back to 127.0.0.1.
 */
#include "platform/local_address.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace korvan {

std::string FormatIPv4(std::uint32_t networkOrder) {
  // In network order, the bytes in memory run from the first octet to the last, whatever the
  // host's endianness.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&networkOrder);
  char text[16];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

std::string PickLocalAddress(const std::vector<InterfaceAddress>& addresses) {
  for (const InterfaceAddress& address : addresses) {
    if ((address.flags & IFF_UP) != 0 && (address.flags & IFF_LOOPBACK) == 0) {
      return FormatIPv4(address.ipv4);
    }
  }
  return "127.0.0.1";
}

std::string GetLocalAddress() {
  std::vector<InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      sockaddr_in inet{};
      // Copied into a sockaddr_in, whose sin_addr is already in network byte order as
      // PickLocalAddress expects.
      std::memcpy(&inet, entry->ifa_addr, sizeof inet);
      addresses.push_back({entry->ifa_flags, inet.sin_addr.s_addr});
    }
    ::freeifaddrs(list);
  }
  return PickLocalAddress(addresses);
}

}  // namespace korvan
