/*
 * Formats the four address bytes as dotted decimal, without the port.
 */
#include "web/http_request.h"

namespace korvan {

std::string PeerAddress::AddressText() const {
  return std::to_string(ipv4[0]) + "." + std::to_string(ipv4[1]) + "." + std::to_string(ipv4[2]) +
         "." + std::to_string(ipv4[3]);
}

}  // namespace korvan
