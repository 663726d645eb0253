#pragma once
// The web server: a listener whose connections speak HTTP and are answered by one request
// handler, which must outlive the listener.
#include "web/http_request_handler.h"
#include "web/http_server_options.h"
#include "web/listen_socket.h"

namespace korvan {

class CHttpListener final : public CListenSocket {
 public:
  CHttpListener(HttpServerOptions options, IHttpRequestHandler& handler);
  ~CHttpListener() override;

 protected:
  std::unique_ptr<CWorkerSocket> OnAccept(COwnedFd socket, const PeerAddress& peer) override;

 private:
  HttpServerOptions options_;
  IHttpRequestHandler& handler_;
};

}  // namespace korvan
