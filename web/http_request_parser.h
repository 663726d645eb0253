#pragma once
// The request line of a minimal HTTP/1.0 server: "GET" or "HEAD", the target, "HTTP/1.0" or
// "HTTP/1.1", then CR LF. Headers and any body after the line are never looked at.
#include <cstddef>
#include <string>
#include <string_view>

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

// One past the line feed that ends the first line of `received`; std::string_view::npos while
// the line has not ended.
std::size_t FindRequestLineEnd(std::string_view received);

// Parses the request line at the start of `received`. Blanks (only spaces) may stand between
// the parts; comparisons are exact and case-sensitive; a bare LF does not end the line.
ParsedRequestLine ParseRequestLine(std::string_view received, std::string_view defaultDocument);

}  // namespace korvan
