#pragma once
// One request as the web server hands it to its request handler.
#include <array>
#include <cstdint>
#include <string>

namespace korvan {

enum class HttpMethod { kGet, kHead };

// The client's IPv4 address and port.
struct PeerAddress {
  std::array<std::uint8_t, 4> ipv4{};
  std::uint16_t port = 0;

  // "a.b.c.d".
  std::string AddressText() const;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::kGet;
  // The request target exactly as the client sent it, for logs.
  std::string target;
  // Below the web root: percent-decoded once, "/"-separated, without empty, "." or ".."
  // components and without a leading "/"; a request for a directory ends in the default
  // document. Never names a dot-file or anything outside the web root.
  std::string path;
  // From the first "?" of the target on, "?" included, as sent; empty when there is none.
  std::string query;
  PeerAddress peer;
};

// Why a request got no answer from the handler.
enum class HttpRefusalReason {
  kBadRequest,  // the request line does not parse: the client got the 400 reply
  kForbiddenPath,  // the path leaves the web root or names a dot-file: no reply at all
};

struct HttpRefusal {
  HttpRefusalReason reason = HttpRefusalReason::kBadRequest;
  // As sent; empty when the request line ended before it.
  std::string target;
  std::string query;
  PeerAddress peer;
};

}  // namespace korvan
