#pragma once
// The seam between the web server and whatever decides the answers: the server parses the
// request and sends the reply; the handler says what the reply is.
#include <optional>

#include "web/http_reply.h"
#include "web/http_request.h"

namespace korvan {

class IHttpRequestHandler {
 public:
  virtual ~IHttpRequestHandler() = default;

  // The reply to a request that parsed; std::nullopt closes the connection without any reply.
  // For HEAD only the header is sent, so the handler should do nothing that only a GET may do.
  // Runs on the connection's thread, for several connections at once.
  virtual std::optional<HttpReply> HandleRequest(const HttpRequest& request) = 0;

  // A request the server refused by itself, without asking HandleRequest; for the access log.
  virtual void OnRefused(const HttpRefusal& /*refusal*/) {}
};

}  // namespace korvan
