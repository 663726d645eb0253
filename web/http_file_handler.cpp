/*
 * Opens the request's path inside the web root and answers with that file and the type its name
 * gives; a missing or refused file returns nullopt, so the client gets no reply.
 */
#include "web/http_file_handler.h"

#include "web/http_content_type.h"
#include "web/http_web_root.h"

namespace korvan {

std::optional<HttpReply> CWebRootFileHandler::HandleRequest(const HttpRequest& request) {
  WebFile file;
  if (OpenBeneathRoot(webRoot_, request.path, file) != WebFileOutcome::kOpened) return std::nullopt;
  HttpReply reply;
  reply.contentType = ContentTypeFor(request.path);
  reply.body = ResponseBody::FromFile(std::move(file.fd), file.size);
  return reply;
}

}  // namespace korvan
