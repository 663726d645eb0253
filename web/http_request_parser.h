#pragma once
// The request line of a minimal HTTP/1.0 server: "GET" or "HEAD", the target, "HTTP/1.0" or
// "HTTP/1.1", then CR LF or a bare LF. Headers and any body after the line are never looked at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "web/http_request.h"

namespace korvan {

enum class RequestLineOutcome {
  kParsed,         // method, path and query are set
  kBadRequest,     // not a request line this server understands
  kForbiddenPath,  // parses, but its path leaves the web root or names a dot-file
};

struct ParsedRequestLine {
  RequestLineOutcome outcome = RequestLineOutcome::kBadRequest;
  HttpMethod method = HttpMethod::kGet;
  // Set as far as the line was read: the target as sent and its query from "?" on.
  std::string target;
  std::string query;
  // Below the web root (see HttpRequest::path); set only for kParsed.
  std::string path;
};

// Who the server is, for a target in absolute form ("http://host:port/path"), which is answered
// like its path only when it names this server: one of `hosts` (compared without regard to
// case) and `port` (80 when the target gives none).
struct ServerIdentity {
  std::vector<std::string> hosts;
  std::uint16_t port = 0;
};

// One past the line feed that ends the first line of `received`; std::string_view::npos while
// the line has not ended.
std::size_t FindRequestLineEnd(std::string_view received);

// Parses the request line at the start of `received`. Blanks (only spaces) may stand between
// the parts; comparisons are exact and case-sensitive; a bare LF ends the line as CR LF does,
// a bare CR does not. A target in absolute form that does not name `self` is a bad request.
ParsedRequestLine ParseRequestLine(std::string_view received, std::string_view defaultDocument,
                                   const ServerIdentity& self = {});

}  // namespace korvan
