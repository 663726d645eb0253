#pragma once
// A request handler that serves the regular files of the web root and nothing else.
#include <string>
#include <utility>

#include "web/http_request_handler.h"

namespace korvan {

class CWebRootFileHandler : public IHttpRequestHandler {
 public:
  explicit CWebRootFileHandler(std::string webRoot) : webRoot_(std::move(webRoot)) {}

  std::optional<HttpReply> HandleRequest(const HttpRequest& request) override;

 private:
  std::string webRoot_;
};

}  // namespace korvan
