/*
 * Creates one HTTP connection per accepted socket, each sharing this listener's options and
 * handler.
 */
#include "web/http_listener.h"

#include "web/http_connection.h"

namespace korvan {

CHttpListener::CHttpListener(HttpServerOptions options, IHttpRequestHandler& handler)
    : CListenSocket(options.listen), options_(std::move(options)), handler_(handler) {}

// Called here rather than left to the base destructor, so it runs while options_ and handler_
// still exist.
CHttpListener::~CHttpListener() { Stop(); }

std::unique_ptr<CWorkerSocket> CHttpListener::OnAccept(COwnedFd socket, const PeerAddress& peer) {
  return std::make_unique<CHttpConnection>(std::move(socket), peer, options_, handler_);
}

}  // namespace korvan
